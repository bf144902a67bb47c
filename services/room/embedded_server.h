#pragma once
// A room server inside the game's own process, for a game with no server configured: it runs
// the same loop as arena-room on a thread of its own and shares nothing with the game.

#include <cstdint>
#include <memory>
#include <string>

#include "services/room/room_server.h"

namespace pa::room {

inline constexpr std::uint16_t kDefaultRoomPort = 5055;

class EmbeddedRoomServer {
 public:
  ~EmbeddedRoomServer();
  EmbeddedRoomServer(const EmbeddedRoomServer&) = delete;
  EmbeddedRoomServer& operator=(const EmbeddedRoomServer&) = delete;

  // Starts a server on `settings.bindHost`:`settings.port`. Null when the port is taken,
  // which on loopback means another game's server already runs there: use that one.
  static std::unique_ptr<EmbeddedRoomServer> Start(ServerSettings settings, std::string* error);

  std::uint16_t Port() const;

 private:
  EmbeddedRoomServer();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pa::room
