#pragma once
// What a room client asks of its connection to a server (ENet, WebSocket, or memory in the
// same process): open, send a message reliably or as a state, hand over what arrived, close.
// A link never blocks and never calls back outside Poll.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "services/room/server_transport.h"

namespace pa::room {

// How a link ended, as the client reports it to the game.
enum class LinkEnd : std::uint8_t {
  Unreachable,   // it never got through
  Timeout,       // the server went silent
  ServerClosed,  // the server said goodbye (or refused this client)
  Closed,        // the goodbye this side asked for went through
};

class ClientLink {
 public:
  class Events {
   public:
    virtual void OnLinkUp() = 0;
    virtual void OnLinkMessage(std::span<const std::uint8_t> bytes) = 0;
    // The last call of a link's life; it may be opened again afterwards.
    virtual void OnLinkDown(LinkEnd end) = 0;

   protected:
    ~Events() = default;
  };

  virtual ~ClientLink() = default;
  // Starts connecting; false (with a reason) when it cannot even start.
  virtual bool Open(std::string* error) = 0;
  // Queues one encoded message; false when the link cannot take it.
  virtual bool Send(std::span<const std::uint8_t> bytes, Delivery delivery) = 0;
  // Tells `events` what happened since the last call, in order.
  virtual void Poll(Events& events) = 0;
  // Puts what was queued on its way.
  virtual void Flush() = 0;
  // Says goodbye; the link goes down with LinkEnd::Closed once the server has heard it.
  virtual void Close() = 0;
  // Drops the connection at once, without a word or a call.
  virtual void Reset() = 0;
  // The server it goes to, for the log.
  virtual std::string describe() const = 0;
  // A link of the same kind to another server (ADDR and port), not yet open: a fleet hands a
  // player to the process that owns its room. Null when this transport reaches no other one.
  virtual std::unique_ptr<ClientLink> To(const std::string& /*host*/,
                                         std::uint16_t /*port*/) const {
    return nullptr;
  }
};

}  // namespace pa::room
