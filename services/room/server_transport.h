#pragma once
// What the room logic asks of a transport (ENet, WebSocket, or memory in one process): send a
// message to some of its connections, and close one once what is queued for it has gone.
// The transport tells the logic of new connections, their messages and their end through
// RoomCore, on the one thread of the server's loop.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace pa::room {

// Reliable messages arrive once and in order; a state may be dropped or replaced by a newer
// one of the same object, as the transport sees fit.
enum class Delivery : std::uint8_t { Reliable, State };

// The address a connection came from, for the log and for per-address limits.
struct PeerAddress {
  std::uint32_t ipv4 = 0;  // in network order
  std::uint16_t port = 0;
  std::string Text() const;
};

class ServerTransport {
 public:
  virtual ~ServerTransport() = default;
  // Queues `bytes` (one encoded message) for each connection of `handles`; returns how many
  // took it.
  virtual std::size_t Send(std::span<const std::uint32_t> handles,
                           std::span<const std::uint8_t> bytes, Delivery delivery) = 0;
  // Ends the connection once what is queued has gone, so a refusal's reason reaches the
  // player; the transport reports the end to RoomCore::Closed later, never inside this call.
  virtual void Close(std::uint32_t handle) = 0;
  // "enet", "ws", "memory": for the log.
  virtual const char* name() const = 0;
};

}  // namespace pa::room
