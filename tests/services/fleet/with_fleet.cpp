// Runs a command against a private fleet: a redis-server and PROCESSES arena-room processes
// sharing it as their room directory, each with a WebSocket listener, all on free loopback
// ports; everything is stopped afterwards, whatever the command did. The command finds the
// fleet in its environment, the i-th entry of each list the same process:
//   PA_FLEET_REDIS    redis://127.0.0.1:PORT
//   PA_FLEET_SERVERS  127.0.0.1:PORT,...     (ENet)
//   PA_FLEET_WS       ws://127.0.0.1:PORT,... (WebSocket)
//
//   with_fleet PROCESSES SECONDS COMMAND [ARGS...]
// The command is killed after SECONDS; the exit code is the command's, or 1.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "redis_process.h"
#include "services/fleet/fleet_status.h"
#include "services/room/server_process.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int Fail(const std::string& why) {
  std::fprintf(stderr, "with_fleet: %s\n", why.c_str());
  return 1;
}

// The fleet's secret in a folder of its own, removed when the run ends.
class SecretFile {
 public:
  SecretFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pa-fleet-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    dir_ = pattern;
    std::ofstream(path()) << "the secret of a fleet under test\n";
  }
  ~SecretFile() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  std::filesystem::path path() const { return dir_ / "secret"; }
  bool made() const { return !dir_.empty(); }

 private:
  std::filesystem::path dir_;
};

int Run(int argc, char** argv) {
  if (argc < 4) return Fail("usage: with_fleet PROCESSES SECONDS COMMAND [ARGS...]");
  const int processes = std::atoi(argv[1]);
  const int seconds = std::atoi(argv[2]);
  if (processes < 1 || processes > 8 || seconds < 1)
    return Fail("PROCESSES is 1 to 8 and SECONDS above 0");

  pa::fleet::testing::RedisProcess redis;
  if (!redis.Running()) return Fail("redis-server did not start");
  SecretFile secret;
  if (!secret.made()) return Fail("no temporary folder for the fleet's secret");
  std::vector<std::unique_ptr<pa::room::testing::ServerProcess>> servers;
  std::string enet, ws;
  for (int i = 0; i < processes; ++i) {
    servers.push_back(std::make_unique<pa::room::testing::ServerProcess>(
        std::vector<std::string>{"--ws-bind", "127.0.0.1:0", "--directory", redis.Url(), "--public",
                                 "127.0.0.1", "--fleet-secret-file", secret.path().string()}));
    if (!servers.back()->Running())
      return Fail("arena-room " + std::to_string(i) + " did not start");
    const std::string comma = i ? "," : "";
    enet += comma + "127.0.0.1:" + std::to_string(servers.back()->Port());
    ws += comma + "ws://127.0.0.1:" + std::to_string(servers.back()->WsPort());
  }
  // Every process is in the directory before a player comes.
  const auto until = Clock::now() + 10s;
  for (;;) {
    pa::fleet::FleetStatus status;
    std::string error;
    if (pa::fleet::ReadFleetStatus({"127.0.0.1", redis.Port()}, 2s, status, error) &&
        status.processes.size() == servers.size())
      break;
    if (Clock::now() > until) return Fail("the processes are not all in the directory");
    std::this_thread::sleep_for(50ms);
  }

  pa::testing::ChildProcess command(
      std::vector<std::string>(argv + 3, argv + argc),
      {"PA_FLEET_REDIS=" + redis.Url(), "PA_FLEET_SERVERS=" + enet, "PA_FLEET_WS=" + ws},
      pa::testing::ChildProcess::Streams{});
  if (!command.Running()) return Fail(std::string("cannot start ") + argv[3]);
  const int code = command.Wait(std::chrono::seconds(seconds));
  if (code < 0) return Fail("the command was killed or did not end within its time");
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  return Run(argc, argv);
}
