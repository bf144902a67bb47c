#pragma once

// A benchmark's player in a room of its own server, joined as a game joins: by name, at the
// game's send rate and version, into the room "Battle" of up to four.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "services/room/room_client.h"

namespace pa::room {

// Null when the lobby or the room is not reached within 5 seconds.
inline std::unique_ptr<EnetRoomClient> JoinBattleRoom(std::uint16_t port, const std::string& name) {
  using Clock = std::chrono::steady_clock;
  auto c = std::make_unique<EnetRoomClient>(ClientSettings{"127.0.0.1", port, 5000});
  c->SetPlayerName(name);
  c->SetSendRate(30);  // as NetworkManager sets it
  c->ConnectUsingSettings("0.0.1");
  const auto until = Clock::now() + std::chrono::seconds(5);
  auto pumpUntil = [&](auto reached) {
    while (!reached() && Clock::now() < until) {
      c->Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  pumpUntil([&] { return c->inLobby(); });
  c->JoinOrCreateRoom("Battle", RoomOptions{4, true});
  pumpUntil([&] { return c->inRoom(); });
  if (!c->inRoom()) return nullptr;
  return c;
}

}  // namespace pa::room
