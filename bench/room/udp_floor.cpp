// udp-floor: what the kernel alone costs one core per loopback datagram, with no ENet and no
// server code. The calling thread first sends to many sockets that other threads read without
// waiting (as the room server sends to its players), then reads one socket that other threads
// keep full (as the server reads its players). Pin it to one core, the readers and senders go
// to the others:
//
//   taskset -c 0 udp-floor [--sockets N] [--size BYTES] [--count N]
//
// The last line gives both figures and what 4,000 players at 30 Hz cost on that core for the
// kernel alone: one datagram in and one out per player and tick.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int BoundSocket(sockaddr_in* address) {
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int buffer = 4 << 20;
  ::setsockopt(s, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
  *address = sockaddr_in{};
  address->sin_family = AF_INET;
  address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof *address;
  ::bind(s, reinterpret_cast<sockaddr*>(address), sizeof *address);
  ::getsockname(s, reinterpret_cast<sockaddr*>(address), &length);
  return s;
}

std::vector<int> AllowedCores() {
  cpu_set_t all;
  sched_getaffinity(0, sizeof all, &all);
  std::vector<int> cores;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) cores.push_back(c);
  return cores;
}

void RunOn(const std::vector<int>& cores, std::size_t i) {
  if (cores.empty()) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cores[i % cores.size()], &one);
  sched_setaffinity(0, sizeof one, &one);
}

constexpr std::size_t kHelpers = 4;

double MicrosecondsPerSend(const std::vector<int>& helperCores, std::size_t sockets,
                           std::size_t size, long count) {
  std::vector<int> receivers(sockets);
  std::vector<sockaddr_in> addresses(sockets);
  for (std::size_t i = 0; i < sockets; ++i)
    receivers[i] = BoundSocket(&addresses[i]);
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (std::size_t t = 0; t < kHelpers; ++t)
    readers.emplace_back([&, t] {
      RunOn(helperCores, t);
      std::vector<char> buffer(65536);
      while (!stop) {
        for (std::size_t i = t; i < sockets; i += kHelpers)
          while (::recv(receivers[i], buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) {
          }
        std::this_thread::sleep_for(100us);
      }
    });
  const int sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const std::vector<char> payload(size, 'x');
  const auto start = Clock::now();
  for (long n = 0; n < count; ++n) {
    const auto& to = addresses[static_cast<std::size_t>(n) % sockets];
    ::sendto(sender, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
  }
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  stop = true;
  for (auto& r : readers)
    r.join();
  for (const int s : receivers)
    ::close(s);
  ::close(sender);
  return us / static_cast<double>(count);
}

double MicrosecondsPerReceive(const std::vector<int>& helperCores, std::size_t size, long count) {
  sockaddr_in address;
  const int receiver = BoundSocket(&address);
  std::atomic<bool> stop{false};
  std::vector<std::thread> senders;
  for (std::size_t t = 0; t < kHelpers; ++t)
    senders.emplace_back([&, t] {
      RunOn(helperCores, t);
      const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      const std::vector<char> payload(size, 'x');
      while (!stop)
        ::sendto(s, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&address),
                 sizeof address);
      ::close(s);
    });
  std::vector<char> buffer(65536);
  std::this_thread::sleep_for(50ms);  // the queue fills first, so no read ever waits
  const auto start = Clock::now();
  for (long n = 0; n < count;)
    if (::recv(receiver, buffer.data(), buffer.size(), 0) > 0) ++n;
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  stop = true;
  for (auto& s : senders)
    s.join();
  ::close(receiver);
  return us / static_cast<double>(count);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t sockets = 1000;
  std::size_t size = 120;
  long count = 300000;
  for (int i = 1; i < argc; i += 2) {
    const std::string a = argv[i];
    const long v = i + 1 < argc ? std::atol(argv[i + 1]) : 0;  // a flag without a value fails
    if (a == "--sockets" && v > 0)
      sockets = static_cast<std::size_t>(v);
    else if (a == "--size" && v > 0 && v <= 65000)
      size = static_cast<std::size_t>(v);
    else if (a == "--count" && v > 0)
      count = v;
    else {
      std::fprintf(stderr, "usage: udp-floor [--sockets N] [--size BYTES] [--count N]\n");
      return 2;
    }
  }
  // This thread keeps the first core it may run on; the helpers take the machine's others.
  const auto cores = AllowedCores();
  cpu_set_t own;
  CPU_ZERO(&own);
  CPU_SET(cores.front(), &own);
  sched_setaffinity(0, sizeof own, &own);
  std::vector<int> helperCores;
  for (int c = 0; c < static_cast<int>(std::thread::hardware_concurrency()); ++c)
    if (c != cores.front()) helperCores.push_back(c);

  const double send = MicrosecondsPerSend(helperCores, sockets, size, count);
  const double receive = MicrosecondsPerReceive(helperCores, size, count);
  const double players = 4000, hz = 30;
  std::printf(
      "udp-floor: %zu-byte datagrams, send %.2f us (to %zu sockets), receive %.2f us; "
      "%g players at %g Hz need %.2f cores of kernel time alone\n",
      size, send, sockets, receive, players, hz, players * hz * (send + receive) / 1e6);
  return 0;
}
