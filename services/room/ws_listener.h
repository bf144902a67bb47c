#pragma once
// The room server's WebSocket transport, for browsers: one binary message is one message of
// the room protocol, under the subprotocol named in protocol.h, in the same loop and the same
// rooms as ENet. The handshake refuses another subprotocol and, when an allow-list is set,
// a page of another origin. A connection that does not read is sent fewer states (an
// object's newest state replaces an unsent older one) and is dropped once its unsent bytes
// pass the backlog cap; a silent one is pinged, and dropped after the server's time-out.
// TLS is left to a reverse proxy in front of it.
//
// Beast does the handshake; then the listener reads and writes the connection's frames
// itself (ws_frames.h), without blocking, so that an open connection costs its socket and
// what it has not yet sent or taken in: Beast's stream holds over two kilobytes a connection.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "services/room/room_core.h"

namespace pa::room {

// What the listener counts since start, beside RoomCore's figures.
struct WsMetrics {
  std::size_t connections = 0;  // open, handshakes included
  std::uint64_t refusedHandshakes = 0;
  std::uint64_t backlogDrops = 0;     // dropped for not reading
  std::uint64_t coalescedStates = 0;  // unsent states replaced by newer ones
};

class WsListener final : public ServerTransport {
 public:
  explicit WsListener(RoomCore& core);
  ~WsListener() override;
  WsListener(const WsListener&) = delete;
  WsListener& operator=(const WsListener&) = delete;

  // Binds the core's settings' wsBindHost:wsPort; false (with a reason) when taken or bad.
  bool Open(std::string* error);
  std::uint16_t Port() const;

  // Waits at most `wait` for WebSocket traffic or for `otherFd` (the server's other sockets)
  // to become readable, then runs everything that is ready. The loop's one wait.
  void Wait(int otherFd, RoomClock::duration wait);
  // Drops every connection without a word (the end of the goodbye's grace).
  void ResetAll();
  WsMetrics Metrics() const;

  std::size_t Send(std::span<const std::uint32_t> handles, std::span<const std::uint8_t> bytes,
                   Delivery delivery) override;
  void Close(std::uint32_t handle) override;
  const char* name() const override { return "ws"; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pa::room
