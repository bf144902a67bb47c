#pragma once
// The room server's ENet transport: the UDP hosts that share the server's port, each ENet
// event handed to RoomCore, and RoomCore's sends queued on ENet's channels (reliable
// messages in order on one, states unreliable on the other).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "services/room/host_group.h"
#include "services/room/room_core.h"

namespace pa::room {

class EnetListener final : public ServerTransport {
 public:
  explicit EnetListener(RoomCore& core);
  ~EnetListener() override;
  EnetListener(const EnetListener&) = delete;
  EnetListener& operator=(const EnetListener&) = delete;

  // Binds the hosts to the core's address; false (with a reason) when it is taken or bad.
  bool Open(std::string* error);
  std::uint16_t Port() const { return hosts_.Port(); }
  std::size_t Sockets() const { return hosts_.Size(); }
  int Socket(std::size_t host) const;

  // A host's socket has datagrams waiting.
  void MarkReadable(std::size_t host) { readable_[host] = true; }
  // Services the hosts that have datagrams, and the others every few milliseconds for ENet's
  // own pings and resends.
  void Service(RoomClock::time_point now);
  // Services every host at once, readable or not (while the server says goodbye).
  void ServiceAll();
  // Sends what this pass queued.
  void Flush();
  // Drops every connection without a word (the end of the goodbye's grace).
  void ResetAll();

  // The longest a host may go without a service call.
  static constexpr std::chrono::milliseconds kServicePeriod{5};

  std::size_t Send(std::span<const std::uint32_t> handles, std::span<const std::uint8_t> bytes,
                   Delivery delivery) override;
  void Close(std::uint32_t handle) override;
  const char* name() const override { return "enet"; }

 private:
  ENetPeer* PeerOf(std::uint32_t handle) const;
  void Drain(std::size_t host);

  RoomCore& core_;
  HostGroup hosts_;
  // Flushing walks every peer slot of a host, so only hosts that got output this pass are.
  std::vector<bool> hostHasOutput_;
  std::vector<bool> readable_;  // by host, since the last service
  std::vector<RoomClock::time_point> lastServiced_;
};

}  // namespace pa::room
