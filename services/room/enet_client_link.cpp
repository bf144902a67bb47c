// The room client's link over ENet: one host with one peer, serviced without waiting.

#include <enet/enet.h>

#include <algorithm>
#include <string>

#include "services/room/enet_library.h"
#include "services/room/protocol.h"
#include "services/room/room_client.h"

namespace pa::room {
namespace {

// A connection that has other servers to try gives up on one that does not answer after this.
constexpr std::uint32_t kFleetConnectTimeoutMs = 3000;

// `peer_` points into memory owned by `host_`, so it is never kept past it. Both are null while
// the link is not open, and Open can then start afresh.
class EnetClientLink final : public ClientLink {
 public:
  explicit EnetClientLink(ClientSettings settings) : settings_(std::move(settings)) {}
  ~EnetClientLink() override { Reset(); }

  bool Open(std::string* error) override {
    Reset();
    // Reset here frees whatever the failed step left, such as a host whose connect found no peer.
    auto fail = [&](const char* why) {
      *error = why;
      Reset();
      return false;
    };
    if (!EnetLibrary::Acquire()) return fail("ENet failed to start");
    ENetAddress address;
    if (enet_address_set_host(&address, settings_.host.c_str()) != 0) return fail("bad address");
    address.port = settings_.port;
    host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    if (!host_) return fail("no local socket");
    // Larger messages are refused in both directions: past 1 MiB, Send returns false.
    host_->maximumPacketSize = 1024 * 1024;
    peer_ = enet_host_connect(host_, &address, kChannelCount, kProtocolVersion);
    if (!peer_) return fail("no peer");
    const auto connectMs =
        settings_.connectTimeoutMs ? settings_.connectTimeoutMs : settings_.timeoutMs;
    // With minimum and maximum equal, the time-out falls at `connectMs` however many resends ENet
    // has tried. Poll swaps in `timeoutMs` once connected.
    enet_peer_timeout(peer_, 0, connectMs, connectMs);
    return true;
  }

  bool Send(std::span<const std::uint8_t> bytes, Delivery delivery) override {
    if (!peer_) return false;
    const bool reliable = delivery == Delivery::Reliable;
    auto* packet =
        enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    // ENet owns the packet only if this succeeds; after a failure it is still ours to free.
    if (enet_peer_send(peer_, reliable ? kReliableChannel : kSyncChannel, packet) != 0) {
      enet_packet_destroy(packet);
      return false;
    }
    return true;
  }

  void Poll(Events& events) override {
    ENetEvent event;
    // `host_` is tested again on each turn because a callback may have called Reset.
    while (host_ && enet_host_service(host_, &event, 0) > 0) {
      switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
          enet_peer_timeout(peer_, 0, settings_.timeoutMs, settings_.timeoutMs);
          events.OnLinkUp();
          break;
        case ENET_EVENT_TYPE_RECEIVE:
          // The bytes live only until the callback returns, so a receiver must copy what it keeps.
          events.OnLinkMessage({event.packet->data, event.packet->dataLength});
          enet_packet_destroy(event.packet);
          break;
        case ENET_EVENT_TYPE_DISCONNECT: {
          // ENet's own time-out carries no data; the server's goodbye carries 1.
          const LinkEnd end = event.data == 0 ? LinkEnd::Timeout : LinkEnd::ServerClosed;
          peer_ = nullptr;
          // Everything is torn down before the callback, so the handler may call Open at once;
          // returning then leaves a new connection alone.
          Reset();
          events.OnLinkDown(end);
          return;
        }
        case ENET_EVENT_TYPE_NONE:
          break;
      }
    }
  }

  void Flush() override {
    if (host_) enet_host_flush(host_);
  }

  void Close() override {
    // On a live connection this only queues the request; Poll must keep running to carry it
    // through and free the host.
    if (peer_) enet_peer_disconnect(peer_, 0);
  }

  void Reset() override {
    if (peer_) enet_peer_reset(peer_);
    peer_ = nullptr;
    if (host_) enet_host_destroy(host_);
    host_ = nullptr;
  }

  std::string describe() const override {
    return settings_.host + ":" + std::to_string(settings_.port);
  }

  std::unique_ptr<ClientLink> To(const std::string& host, std::uint16_t port) const override {
    ClientSettings other = settings_;
    other.host = host;
    other.port = port;
    other.alternates.clear();
    // Another server waits on the far side: give up on one that does not answer sooner.
    other.connectTimeoutMs = std::min(settings_.timeoutMs, kFleetConnectTimeoutMs);
    return std::make_unique<EnetClientLink>(std::move(other));
  }

 private:
  ClientSettings settings_;
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
};

}  // namespace

std::unique_ptr<ClientLink> MakeEnetClientLink(ClientSettings settings) {
  return std::make_unique<EnetClientLink>(std::move(settings));
}

namespace {
// An explicit connect time-out wins. Otherwise, with alternates, a `timeoutMs` of 10000 gives 3000
// and one of 2000 stays 2000; without them zero remains, and Open falls back to `timeoutMs`.
ClientSettings FirstServer(ClientSettings settings) {
  if (!settings.alternates.empty() && settings.connectTimeoutMs == 0)
    settings.connectTimeoutMs = std::min(settings.timeoutMs, kFleetConnectTimeoutMs);
  return settings;
}
}  // namespace

// `settings` is copied, not moved, into FirstServer: the order in which the two arguments are
// evaluated is unspecified, and the second still reads `alternates`.
EnetRoomClient::EnetRoomClient(ClientSettings settings)
    : LinkRoomClient(MakeEnetClientLink(FirstServer(settings)), settings.alternates) {}

}  // namespace pa::room
