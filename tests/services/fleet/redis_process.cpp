/*
 * Starts redis-server as a child process on a loopback port and holds back until it answers a
 * PING, so a caller can connect as soon as the constructor returns with Running() true. The
 * constructor makes the folder first, then picks a port and launches, with a new port for each of
 * up to three attempts. Restart() goes through the same launch with the port and folder already
 * stored, so clients keep their address. A failed launch drops the child, which is what makes
 * Running() false.
 */
#include "redis_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace pa::fleet::testing {
namespace {

// A port the kernel just gave out and took back: free now, and unlikely to be handed out again
// in the moment before redis-server binds it (a clash is retried on another one).
std::uint16_t FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  std::uint16_t port = 0;
  // sin_port is still zero here, which asks the kernel to choose; getsockname then reads the
  // choice back. If either call fails, the result is 0.
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

bool Answers(std::uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  bool ok = false;
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const char ping[] = "PING\r\n";
    char reply[16] = {};
    timeval tv{1, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // Six bytes go out, without the terminating NUL, and exactly five must come back; the receive
    // timeout of one second keeps a silent listener from blocking the caller.
    ok = ::write(s, ping, sizeof ping - 1) == sizeof ping - 1 && ::read(s, reply, 5) == 5 &&
         std::string(reply, 5) == "+PONG";
  }
  ::close(s);
  return ok;
}

}  // namespace

RedisProcess::RedisProcess() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pa-redis-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return;
  dir_ = pattern;
  for (int attempt = 0; attempt < 3 && !Running(); ++attempt) {
    port_ = FreePort();
    Launch();
  }
}

bool RedisProcess::Launch() {
  child_ = std::make_unique<pa::testing::ChildProcess>(
      std::vector<std::string>{"redis-server", "--bind", "127.0.0.1", "--port",
                               std::to_string(port_), "--dir", dir_.string(), "--save", "",
                               "--appendonly", "no", "--logfile", (dir_ / "redis.log").string()},
      std::vector<std::string>{}, pa::testing::ChildProcess::Streams{});
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (child_->Running() && std::chrono::steady_clock::now() < until) {
    if (child_->Ended()) break;  // the port was taken: try another
    if (Answers(port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  child_.reset();
  return false;
}

bool RedisProcess::Restart() {
  Kill();
  return Launch();
}

void RedisProcess::Kill() {
  if (child_) child_->Kill();
  child_.reset();
}

RedisProcess::~RedisProcess() {
  // The child goes first, because the folder is its working directory and holds its log.
  Kill();
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

}  // namespace pa::fleet::testing
