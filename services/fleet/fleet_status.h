#pragma once
// The fleet as its directory holds it, for operators: every live process with its address and
// load, and every room with its owner and players. It asks Redis and waits for the answer, so
// it is for tools, never for a server's loop.

#include <chrono>
#include <string>
#include <vector>

#include "services/fleet/redis_link.h"

namespace pa::fleet {

struct FleetProcess {
  std::string id;
  std::string address;
  long long players = 0;
  long long rooms = 0;
  bool open = false;  // takes new rooms
};

struct FleetRoom {
  std::string gameVersion;
  std::string name;
  std::string owner;
  long long players = 0;
  long long maxPlayers = 0;
};

struct FleetStatus {
  std::vector<FleetProcess> processes;  // least loaded first
  std::vector<FleetRoom> rooms;         // by owner, then name
};

bool ReadFleetStatus(const RedisEndpoint& redis, std::chrono::milliseconds limit, FleetStatus& out,
                     std::string& error);

// One line a process, then one a room, for a terminal.
std::string FormatFleetStatus(const FleetStatus& status);

}  // namespace pa::fleet
