#pragma once
// A room server's logic and its clients in one process and on one thread, joined in memory:
// no socket and no thread, for a page that has neither. Each frame the page pumps the room
// once, then its clients; a message sent in one frame arrives in the next pump.
//
//   LocalRoom room;
//   LinkRoomClient client(room.Connect());
//   every frame: room.Pump(); client.Pump();

#include <memory>

#include "services/room/client_link.h"
#include "services/room/server_settings.h"

namespace pa::room {

class LocalRoom {
 public:
  explicit LocalRoom(ServerSettings settings = {});
  ~LocalRoom();
  LocalRoom(const LocalRoom&) = delete;
  LocalRoom& operator=(const LocalRoom&) = delete;

  // A link for one client of this room; the room sees it connect when the client opens it.
  // A link that outlives its room goes down as a server that closed.
  std::unique_ptr<ClientLink> Connect();
  // Takes in what the clients sent, then runs the room's due work (states once a tick).
  void Pump();
  ServerMetrics Metrics() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pa::room
