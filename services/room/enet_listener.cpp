#include "services/room/enet_listener.h"

#include <enet/enet.h>

#include <algorithm>

#include "services/room/enet_library.h"
#include "services/room/protocol.h"

namespace pa::room {
namespace {

constexpr std::size_t kPlayersPerHost = 512;
constexpr std::size_t kMostPlayersPerHost = 2048;

// A handle names the host in its high bits and the peer's slot in the low ones.
constexpr std::uint32_t kSlotBits = 16;

std::uint32_t HandleOf(std::size_t host, const ENetHost* h, const ENetPeer* peer) {
  return static_cast<std::uint32_t>(host << kSlotBits) |
         static_cast<std::uint32_t>(peer - h->peers);
}

int IdOf(const ENetPeer* peer) {
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(peer->data)) - 1;
}

}  // namespace

EnetListener::EnetListener(RoomCore& core) : core_(core) {}

EnetListener::~EnetListener() = default;

bool EnetListener::Open(std::string* error) {
  const auto& s = core_.settings();
  if (!EnetLibrary::Acquire()) {
    if (error) *error = "ENet failed to start";
    return false;
  }
  HostGroupSettings group;
  group.bindHost = s.bindHost;
  group.port = s.port;
  // The kernel spreads players over the hosts by their addresses, unevenly: each host gets
  // room for half as many again as its share.
  group.hosts =
      std::max(s.sockets != 0 ? s.sockets : (s.maxPeers + kPlayersPerHost - 1) / kPlayersPerHost,
               (s.maxPeers + kMostPlayersPerHost - 1) / kMostPlayersPerHost);
  group.slotsPerHost = group.hosts == 1
                           ? s.maxPeers
                           : std::min<std::size_t>(ENET_PROTOCOL_MAXIMUM_PEER_ID,
                                                   s.maxPeers / group.hosts * 3 / 2 + 64);
  group.channels = kChannelCount;
  // ENet stops reassembling far beyond the payload limit (and the sender stalls, which only a
  // broken client does); up to this size an oversized message is just dropped and counted.
  group.maximumPacketSize = std::max<std::size_t>(64 * 1024, s.maxPayload);
  group.socketBuffer = std::max<std::size_t>(s.socketBuffer / group.hosts, 1 << 20);
  std::string reason;
  if (!hosts_.Open(group, &reason)) {
    if (error) *error = reason;
    return false;
  }
  const auto now = RoomClock::now();
  hostHasOutput_.assign(hosts_.Size(), false);
  readable_.assign(hosts_.Size(), false);
  lastServiced_.assign(hosts_.Size(), now);
  return true;
}

int EnetListener::Socket(std::size_t host) const {
  return hosts_.Host(host)->socket;
}

ENetPeer* EnetListener::PeerOf(std::uint32_t handle) const {
  return &hosts_.Host(handle >> kSlotBits)->peers[handle & ((1u << kSlotBits) - 1)];
}

std::size_t EnetListener::Send(std::span<const std::uint32_t> handles,
                               std::span<const std::uint8_t> bytes, Delivery delivery) {
  const bool reliable = delivery == Delivery::Reliable;
  // One packet for every receiver: ENet counts its references.
  ENetPacket* packet =
      enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  std::size_t queued = 0;
  for (const auto handle : handles) {
    if (enet_peer_send(PeerOf(handle), reliable ? kReliableChannel : kSyncChannel, packet) == 0)
      ++queued;
    hostHasOutput_[handle >> kSlotBits] = true;
  }
  // A packet nobody took is ours to free.
  if (packet->referenceCount == 0) enet_packet_destroy(packet);
  return queued;
}

void EnetListener::Close(std::uint32_t handle) {
  enet_peer_disconnect_later(PeerOf(handle), 1);
  hostHasOutput_[handle >> kSlotBits] = true;
}

// Every service call and every flush walks all of the host's peer slots, so one pass takes
// one service call (which reads up to 256 datagrams) and hands out everything it queued;
// the caller flushes once. More waiting datagrams make the next pass return at once.
void EnetListener::Drain(std::size_t host) {
  ENetHost* h = hosts_.Host(host);
  ENetEvent event;
  int got = enet_host_service(h, &event, 0);
  while (got > 0) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        enet_peer_timeout(event.peer, 0, core_.settings().timeoutMs, core_.settings().timeoutMs);
        const PeerAddress address{event.peer->address.host, event.peer->address.port};
        const int id = core_.Open(*this, HandleOf(host, h, event.peer), address);
        event.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id) + 1);
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        const auto received = RoomClock::now();
        if (event.peer->data)
          core_.Receive(IdOf(event.peer), {event.packet->data, event.packet->dataLength}, received);
        enet_packet_destroy(event.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT:
        if (event.peer->data) {
          const int id = IdOf(event.peer);
          event.peer->data = nullptr;
          core_.Closed(id);
        }
        break;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
    got = enet_host_check_events(h, &event);
  }
  hosts_.Window(host).Widen();
}

void EnetListener::Service(RoomClock::time_point now) {
  for (std::size_t i = 0; i < hosts_.Size(); ++i) {
    if (!readable_[i] && now - lastServiced_[i] < kServicePeriod) continue;
    readable_[i] = false;
    lastServiced_[i] = now;
    Drain(i);
  }
}

void EnetListener::ServiceAll() {
  for (std::size_t i = 0; i < hosts_.Size(); ++i)
    Drain(i);
}

void EnetListener::Flush() {
  for (std::size_t i = 0; i < hosts_.Size(); ++i) {
    if (!hostHasOutput_[i]) continue;
    hostHasOutput_[i] = false;
    enet_host_flush(hosts_.Host(i));
  }
}

void EnetListener::ResetAll() {
  for (std::size_t i = 0; i < hosts_.Size(); ++i) {
    ENetHost* h = hosts_.Host(i);
    for (std::size_t slot = 0; slot < h->peerCount; ++slot)
      if (h->peers[slot].data) enet_peer_reset(&h->peers[slot]);
    enet_host_flush(h);
  }
}

}  // namespace pa::room
