// directory-load: what the room directory costs. Several processes' directories (in this one
// thread) each own --rooms rooms, renewed every second, then place new rooms as fast as Redis
// answers, --in-flight at a time each. It prints, for each phase, the directory's CPU per
// process (share of one core) and Redis's CPU, and for the placing phase the places a second.
//
//   directory-load --directory redis://ADDR:PORT [--processes P] [--rooms R] [--in-flight K]
//                  [--seconds S] [--redis-pid PID]

#include <spdlog/spdlog.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "room/process_sample.h"
#include "services/fleet/room_directory.h"
#include "services/room/room_address.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ProcessCpuSeconds(int pid) {
  return pa::bench::SampleProcess(pid).cpuSeconds;
}

}  // namespace

int main(int argc, char** argv) {
  std::string url;
  int processes = 4, rooms = 1000, inFlight = 16, redisPid = 0;
  double seconds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--directory")
      url = argv[i + 1];
    else if (a == "--processes")
      processes = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--rooms")
      rooms = std::max(0, std::atoi(argv[i + 1]));
    else if (a == "--in-flight")
      inFlight = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--seconds")
      seconds = std::max(1.0, std::atof(argv[i + 1]));
    else if (a == "--redis-pid")
      redisPid = std::atoi(argv[i + 1]);
    else {
      std::fprintf(stderr, "directory-load: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  pa::room::RoomAddress redis;
  std::string error;
  if (!pa::room::ParseRedisUrl(url, redis, error)) {
    std::fprintf(stderr, "directory-load: --directory: %s\n", error.c_str());
    return 2;
  }
  spdlog::set_level(spdlog::level::warn);
  std::vector<std::unique_ptr<pa::fleet::RoomDirectory>> fleet;
  for (int p = 0; p < processes; ++p) {
    pa::fleet::DirectorySettings s;
    s.redis = {redis.host, redis.port};
    s.publicAddress = "127.0.0.1:" + std::to_string(40000 + p);
    s.secret = "directory-load's own secret, for this run only";
    fleet.push_back(std::make_unique<pa::fleet::RoomDirectory>(s));
    // Four players a room, as the game plays.
    fleet.back()->SetLoad(static_cast<std::size_t>(rooms) * 4, true);
  }
  auto serviceAll = [&] {
    for (auto& d : fleet)
      d->Service(Clock::now());
  };
  const auto until = Clock::now() + 10s;
  while (Clock::now() < until) {
    serviceAll();
    bool all = true;
    for (auto& d : fleet)
      all = all && d->online();
    if (all) break;
    std::this_thread::sleep_for(1ms);
  }
  for (int p = 0; p < processes; ++p)
    for (int r = 0; r < rooms; ++r)
      fleet[p]->RoomOpened("load", "owned-" + std::to_string(p) + "-" + std::to_string(r), 4, 4);

  // Phase 1: renewals only, as a fleet that holds its players and takes no joins.
  auto phase = [&](bool placing, const char* name) {
    std::vector<int> waiting(fleet.size(), 0);
    std::uint64_t placed = 0, next = 0;
    const double cpu0 = ThreadCpuSeconds(), redis0 = ProcessCpuSeconds(redisPid);
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
      for (std::size_t p = 0; p < fleet.size(); ++p) {
        while (placing && waiting[p] < inFlight) {
          ++waiting[p];
          fleet[p]->Place("load", "new-" + std::to_string(next++), 4, true,
                          [&waiting, &placed, p](pa::room::PlaceAnswer) {
                            --waiting[p];
                            ++placed;
                          });
        }
      }
      serviceAll();
      if (!placing) std::this_thread::sleep_for(1ms);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    // What is still on its way answers into this phase's counters, so it is waited for.
    const auto drainUntil = Clock::now() + 5s;
    while (Clock::now() < drainUntil &&
           std::any_of(waiting.begin(), waiting.end(), [](int w) { return w > 0; }))
      serviceAll();
    const double cpu = (ThreadCpuSeconds() - cpu0) / wall;
    const double redisCores = (ProcessCpuSeconds(redisPid) - redis0) / wall;
    std::printf(
        "directory-load: %s processes %d rooms each %d places/s %.0f directory cpu per process "
        "%.2f %% of a core redis cpu %.2f cores\n",
        name, processes, rooms, static_cast<double>(placed) / wall, 100.0 * cpu / processes,
        redisCores);
    std::fflush(stdout);
  };
  phase(false, "renewing");
  phase(true, "placing");
  for (auto& d : fleet)
    d->Leave(500ms);
  return 0;
}
