#pragma once

// The comparison workload of cloud-bench: the game's own calls through the backend interface,
// timed from the request to the answer, the same on any backend.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cloud.h"

namespace pa::bench {

struct Stats {
  double p50 = 0, p99 = 0;
};
Stats Summarise(std::vector<double> us);

// Microseconds each call of `op` took.
std::vector<double> Time(int rounds, const std::function<void()>& op);

// Pumps until the call answered (the bench spins, so no frame's wait is counted); exits the
// program on an error or after 60 s.
void Call(CloudBackend& backend, const char* what,
          const std::function<void(CloudBackend::DoneCallback)>& start);
std::vector<CloudObjectPtr> Find(CloudBackend& backend, const CloudQuery& query);

[[noreturn]] void Die(const std::string& message);

// The player records both backends hold: "bench<i>" with a level from 1 to 1000.
std::string BenchUserName(long i);

// Backend-specific parts of the workload.
struct Target {
  std::function<std::unique_ptr<CloudBackend>()> connect;
  // Object ids of the stored players with these indexes.
  std::function<std::vector<std::string>(const std::vector<long>& players)> playerIds;
  // Runs after each timed write, untimed (the disk's own flush is sampled there).
  std::function<void()> afterWrite = [] {};
};

// One figure per operation, in the order of kOperations (the order they run in). The second
// pass over the same user names shows what the first one paid for pages not yet in memory.
inline constexpr const char* kOperations[] = {
    "create", "find by user name", "  same names again", "get by id", "top 10 by level",
    "save",   "save with 7 items", "increment",          "log-in",
};
constexpr int kOperationCount = sizeof(kOperations) / sizeof(kOperations[0]);

// Runs every operation `rounds` times (reads five times as often) on players picked from
// `players` stored ones with the same seed on every backend.
std::vector<Stats> RunWorkload(const Target& target, long players, int rounds);

}  // namespace pa::bench
