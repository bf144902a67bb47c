#pragma once
// What a link's transport callbacks queue between two polls, and the one way the room client is
// told of it. Both WebSocket links (the native one and the browser's) hear their sockets outside
// the game's frame; Poll hands over what they queued, in order.

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "services/room/client_link.h"

namespace pa::room {

struct QueuedLinkEvents {
  bool up = false;
  bool upTold = false;
  std::optional<LinkEnd> down;
  std::deque<std::vector<std::uint8_t>> inbox;
};

// Tells `events` that the link came up and every message queued, in order. The client may reset
// the link from any of these calls, freeing `queued`; `standing()` says whether it still stands.
// Returns how the link ended once everything before the end was told: the caller drops the link
// and then reports it.
template <class Standing>
std::optional<LinkEnd> TellQueued(QueuedLinkEvents& queued, ClientLink::Events& events,
                                  Standing standing) {
  if (queued.up && !queued.upTold) {
    queued.upTold = true;
    events.OnLinkUp();
  }
  while (standing() && !queued.inbox.empty()) {
    const auto message = std::move(queued.inbox.front());
    queued.inbox.pop_front();
    events.OnLinkMessage(message);
  }
  if (standing() && queued.down) return queued.down;
  return std::nullopt;
}

}  // namespace pa::room
