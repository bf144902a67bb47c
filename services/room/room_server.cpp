/*
 * Relays rooms, networked objects, remote calls, events and object states between ENet clients.
 * Each RunOnce pass waits on the sockets of all hosts, drains them through Handle and OnReceive
 * into one handler per message type, sends one slice of changed states and then flushes the queued
 * packets. Peers and rooms sit in vectors and refer to each other by index, and freed slots are
 * reused. Impl takes no locks, so everything but the stop flag belongs to one thread. Start must
 * succeed before RunOnce or Run, and Run finishes by calling Shutdown.
 */
#include "services/room/room_server.h"

#include <enet/enet.h>
#include <spdlog/spdlog.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <unordered_map>

#include "services/room/enet_library.h"
#include "services/room/host_group.h"
#include "services/room/protocol.h"

namespace pa::room {
namespace {

using Clock = std::chrono::steady_clock;

// Relay times in microseconds, 1 µs a bucket; the last bucket holds everything slower.
class LatencyHistogram {
 public:
  void Add(double us) {
    // A negative time goes into bucket 0. The fraction is cut off, so 12.7 µs lands in bucket 12.
    const auto i = static_cast<std::size_t>(us < 0 ? 0 : us);
    ++buckets_[std::min(i, buckets_.size() - 1)];
    ++count_;
    max_ = std::max(max_, us);
  }
  double Percentile(double p) const {
    if (count_ == 0) return 0;
    // Finds the first bucket where more than p of the samples have been passed, and returns its
    // upper edge. With 200 samples and p = 0.99, want is 198, so the bucket of the 199th fastest
    // sample decides; if that is bucket 12, the result is 13.
    const auto want = static_cast<std::uint64_t>(p * static_cast<double>(count_));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
      seen += buckets_[i];
      if (seen > want) return static_cast<double>(i + 1);
    }
    // Reached when p is 1, since seen can equal the count but not exceed it.
    return max_;
  }
  // The exact largest time, also when it lies beyond the last bucket, where Percentile can only
  // answer 4096.
  double Max() const { return max_; }
  void Reset() {
    buckets_.fill(0);
    count_ = 0;
    max_ = 0;
  }

 private:
  std::array<std::uint64_t, 4096> buckets_{};
  std::uint64_t count_ = 0;
  double max_ = 0;
};

constexpr int kNoRoom = -1;
constexpr std::size_t kSyncSlices = 8;     // per tick
constexpr long long kServicePeriodMs = 5;  // the longest a host waits for a service call
// Sets the number of hosts when settings.sockets is 0, rounded up: 2000 players give (2000 + 511)
// / 512 = 4 hosts.
constexpr std::size_t kPlayersPerHost = 512;

// A floor under the host count, even when settings.sockets asks for fewer. At 2048 players a host
// gets 2048 * 3 / 2 + 64 = 3136 slots, which stays below ENet's limit of 4095 peers per host.
constexpr std::size_t kMostPlayersPerHost = 2048;

// One connection. Its index in Impl::peers is the peer id used throughout; a slot with live false
// waits in freePeers and may later serve another connection.
struct Peer {
  ENetPeer* enet = nullptr;
  std::uint8_t host = 0;  // index of the ENet host it came in on
  bool live = false;
  // Set once a valid hello arrived. Until then another kind of message gets the peer refused.
  bool greeted = false;
  // Set by Refuse. The slot stays live until ENet reports the disconnect, but its messages are
  // ignored.
  bool closing = false;
  std::string gameVersion;
  std::string name;
  std::string userId;
  int room = kNoRoom;
  // The player's number within its room, 0 outside one. It means nothing in another room.
  int actor = 0;
  // Message allowance, refilled by TakeToken.
  double tokens = 0;
  Clock::time_point lastRefill;
  Clock::time_point connectedAt;
  Clock::time_point lastHeard;
};

struct Member {
  int actor = 0;
  // Index into Impl::peers.
  int peer = 0;
};

struct ObjectEntry {
  NetObject object;
  // True from a state's arrival in OnSync until FlushSync has encoded it. OnSync stores the state
  // first, so a dirty entry has one.
  bool dirty = false;
};

struct Room {
  bool live = false;
  // The entry in roomsByKey, kept here so that LeaveRoom can erase it when the room empties.
  std::string key;
  std::string name;
  std::uint8_t maxPlayers = 0;
  bool publishUserId = false;
  // Only counts up while the room lives, so an actor number is not handed out twice. This keeps
  // members sorted by plain push_back and keeps a new player out of a departed player's view id
  // range.
  int nextActor = 1;
  int master = 0;
  // Keeps a room from entering its sync slice again for each further state.
  bool queuedForSync = false;
  std::vector<Member> members;       // in actor order
  std::vector<ObjectEntry> objects;  // in creation order
};

std::string RoomKey(const std::string& version, const std::string& name) {
  std::string key;
  key.reserve(version.size() + name.size() + 1);
  key += version;
  // The zero byte keeps version "1" with room "23" apart from version "12" with room "3".
  key += '\0';
  key += name;
  return key;
}

}  // namespace

struct RoomServer::Impl {
  ServerSettings settings;
  HostGroup hosts;
  // Flushing walks every peer slot of a host, so only hosts that got output this pass are.
  std::vector<bool> hostHasOutput;
  int epoll = -1;  // one readiness list for every host's socket
  std::vector<epoll_event> ready;
  std::vector<bool> readable;  // by host, since the last wait
  // A host nobody wrote to is still serviced this often, for ENet's pings and resends.
  std::vector<Clock::time_point> lastServiced;
  std::vector<Peer> peers;
  std::vector<int> freePeers;
  std::vector<Room> rooms;
  std::vector<int> freeRooms;
  // Keyed by RoomKey, so players with different game versions who ask for the same room name get
  // separate rooms.
  std::unordered_map<std::string, int> roomsByKey;
  // A tick's states go out in slices, a room in each slice by its id: sending the whole tick
  // at once would hold up the remote calls that arrive meanwhile.
  std::array<std::vector<int>, kSyncSlices> syncSlices;  // rooms with dirty states
  std::size_t nextSlice = 0;
  Clock::time_point nextSliceAt;
  std::size_t livePeers = 0;
  std::size_t liveRooms = 0;
  std::mt19937_64 random{std::random_device{}()};

  Clock::time_point nextStats;
  Clock::time_point statsStart;
  Clock::time_point nextHelloSweep;

  ServerMetrics totals;
  // Messages since the last Stats call, not yet part of totals. Metrics adds them for an
  // up-to-date sum.
  std::uint64_t intervalIn = 0;
  std::uint64_t intervalOut = 0;
  double lastInPerSecond = 0;
  double lastOutPerSecond = 0;
  LatencyHistogram relay;
  double lastRelayP99 = 0;
  double lastRelayMax = 0;

  std::vector<std::uint8_t> scratch;
  std::vector<std::uint8_t> syncEntries;
  std::vector<std::size_t> syncOffsets;

  explicit Impl(ServerSettings s) : settings(std::move(s)) {}
  ~Impl() {
    if (epoll >= 0) ::close(epoll);
  }

  // ---- sending ----

  ENetPacket* MakePacket(const Message& message, bool reliable) {
    // The scratch buffer can be reused at once, because enet_packet_create copies the bytes.
    scratch.clear();
    Encode(message, scratch);
    return enet_packet_create(scratch.data(), scratch.size(),
                              reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  }

  // Queues the packet; it goes out at the next flush or service call. ENet takes a reference only
  // when the send succeeds, so the caller must call Release after its last SendPacket.
  void SendPacket(int peer, ENetPacket* packet, std::uint8_t channel) {
    auto& p = peers[peer];
    if (enet_peer_send(p.enet, channel, packet) == 0) ++intervalOut;
    hostHasOutput[p.host] = true;
  }

  // Frees a packet nobody took, which ENet leaves to us.
  static void Release(ENetPacket* packet) {
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
  }

  void Send(int peer, const Message& message) {
    auto* packet = MakePacket(message, true);
    SendPacket(peer, packet, kReliableChannel);
    Release(packet);
  }

  // To every member of `room` but `except` (an actor number, 0 for none).
  void Broadcast(Room& room, const Message& message, int except) {
    // Created at the first recipient and then shared by all through ENet's reference count, so the
    // message is encoded once, or not at all when nobody is left to receive it.
    ENetPacket* packet = nullptr;
    for (const auto& m : room.members) {
      if (m.actor == except) continue;
      if (!packet) packet = MakePacket(message, true);
      SendPacket(m.peer, packet, kReliableChannel);
    }
    if (packet) Release(packet);
  }

  // ---- peers ----

  int AddPeer(ENetPeer* enet, std::size_t host) {
    int id;
    if (!freePeers.empty()) {
      id = freePeers.back();
      freePeers.pop_back();
    } else {
      id = static_cast<int>(peers.size());
      // May move the whole vector, so a Peer reference must not be held across AddPeer. Ids stay
      // valid.
      peers.emplace_back();
    }
    auto& p = peers[id];
    p = Peer{};
    p.enet = enet;
    p.host = static_cast<std::uint8_t>(host);
    p.live = true;
    p.tokens = settings.messagesPerSecond;
    p.lastRefill = p.connectedAt = p.lastHeard = Clock::now();
    // Stores id + 1, so that peer 0 differs from the null that marks an ENet peer without a slot.
    enet->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id) + 1);
    // Equal minimum and maximum make ENet drop a peer once reliable data has gone unacknowledged
    // for timeoutMs, whatever the number of resends.
    enet_peer_timeout(enet, 0, settings.timeoutMs, settings.timeoutMs);
    ++livePeers;
    return id;
  }

  static int PeerId(ENetPeer* enet) {
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(enet->data)) - 1;
  }

  void RemovePeer(int id) {
    auto& p = peers[id];
    if (!p.live) return;
    // Must run before the slot is cleared, since it needs the peer's room and actor. No answer is
    // sent, as the connection is gone.
    LeaveRoom(id, false);
    // Later events for this ENet peer find null and are skipped, instead of reaching whoever gets
    // the slot next.
    p.enet->data = nullptr;
    p = Peer{};
    freePeers.push_back(id);
    --livePeers;
  }

  // Says why and lets ENet deliver the reason before the connection closes.
  void Refuse(int id, std::string reason) {
    auto& p = peers[id];
    if (p.closing) return;
    spdlog::info("room: refusing peer {}: {}", id, reason);
    // The reason has to be queued before the disconnect call, because ENet accepts no more packets
    // for the peer after it.
    Send(id, RefusedMsg{std::move(reason)});
    enet_peer_disconnect_later(p.enet, 1);
    hostHasOutput[p.host] = true;
    p.closing = true;
  }

  // A token bucket that holds at most one second's worth of messages. At 50 per second a peer may
  // send 50 at once and then gains one token every 20 ms. A rate below 1 would never fill a whole
  // token, so every message would be dropped.
  bool TakeToken(Peer& p, Clock::time_point now) {
    const double elapsed = std::chrono::duration<double>(now - p.lastRefill).count();
    p.lastRefill = now;
    p.tokens =
        std::min(settings.messagesPerSecond, p.tokens + elapsed * settings.messagesPerSecond);
    if (p.tokens < 1) return false;
    p.tokens -= 1;
    return true;
  }

  // ---- rooms ----

  Member* FindMember(Room& room, int actor) {
    // The returned pointer goes stale as soon as members is changed. Null means the actor is not
    // in the room.
    for (auto& m : room.members)
      if (m.actor == actor) return &m;
    return nullptr;
  }

  // Null when no object has the id. The pointer goes stale when an object is added to or removed
  // from the room.
  ObjectEntry* FindObject(Room& room, int viewId) {
    for (auto& o : room.objects)
      if (o.object.viewId == viewId) return &o;
    return nullptr;
  }

  WirePlayer WireOf(const Room& room, int peer, int actor) const {
    const auto& p = peers[peer];
    // The user id is left empty unless the room's creator asked for ids to be published.
    return WirePlayer{actor, p.name, room.publishUserId ? p.userId : std::string()};
  }

  void JoinFailed(int id, JoinFailure code, std::string message) {
    Send(id, JoinFailedMsg{static_cast<std::uint8_t>(code), std::move(message)});
  }

  void JoinOrCreate(int id, const JoinOrCreateMsg& msg) {
    auto& p = peers[id];
    // The old room is left before the request is checked, so a failed join leaves the player in no
    // room at all.
    if (p.room != kNoRoom) LeaveRoom(id, true);
    if (msg.room.empty() || msg.room.size() > settings.maxRoomName) {
      JoinFailed(id, JoinFailure::InvalidName,
                 "room name must be 1 to " + std::to_string(settings.maxRoomName) + " bytes");
      return;
    }
    auto key = RoomKey(p.gameVersion, msg.room);
    int roomId;
    if (auto it = roomsByKey.find(key); it != roomsByKey.end()) {
      roomId = it->second;
      // An existing room keeps the limit and options of its creator; those in this message are
      // ignored.
      if (rooms[roomId].members.size() >= rooms[roomId].maxPlayers) {
        JoinFailed(id, JoinFailure::GameFull, "room \"" + msg.room + "\" is full");
        return;
      }
    } else {
      if (liveRooms >= settings.maxRooms) {
        JoinFailed(id, JoinFailure::TooManyRooms, "the server holds no more rooms");
        return;
      }
      if (!freeRooms.empty()) {
        roomId = freeRooms.back();
        freeRooms.pop_back();
      } else {
        roomId = static_cast<int>(rooms.size());
        rooms.emplace_back();
      }
      auto& r = rooms[roomId];
      // A reused slot starts afresh, with actor numbers counting from 1 again.
      r = Room{};
      r.live = true;
      r.key = key;
      r.name = msg.room;
      // Zero asks for the largest room allowed, and a request above the cap is cut down to it:
      // with a cap of 20, both 0 and 50 give 20.
      r.maxPlayers = (msg.maxPlayers == 0 || msg.maxPlayers > settings.maxPlayersCap)
                         ? settings.maxPlayersCap
                         : msg.maxPlayers;
      r.publishUserId = msg.publishUserId;
      roomsByKey.emplace(std::move(key), roomId);
      ++liveRooms;
    }
    // Looked up only now, because emplace_back above may have moved the rooms.
    auto& room = rooms[roomId];
    const int actor = room.nextActor++;
    // True only for a room just created, since LeaveRoom closes a room when its last member goes.
    if (room.members.empty()) room.master = actor;
    room.members.push_back(Member{actor, id});
    p.room = roomId;
    p.actor = actor;
    ++totals.joins;

    // The joiner is already a member, so the list includes it. This message is queued before the
    // objects on the same reliable channel, so the client knows its room and actor number when
    // they arrive.
    JoinedMsg joined;
    joined.room = room.name;
    joined.maxPlayers = room.maxPlayers;
    joined.actor = actor;
    joined.master = room.master;
    for (const auto& m : room.members)
      joined.players.push_back(WireOf(room, m.peer, m.actor));
    Send(id, joined);
    Broadcast(room, PlayerEnteredMsg{WireOf(room, id, actor)}, actor);
    // The late joiner sees every live object as it is now.
    for (const auto& o : room.objects)
      Send(id, InstantiatedMsg{o.object});
  }

  void LeaveRoom(int id, bool answer) {
    auto& p = peers[id];
    // A leave outside a room gets no answer.
    if (p.room == kNoRoom) return;
    const int roomId = p.room;
    auto& room = rooms[roomId];
    const int actor = p.actor;
    // The leaver is removed first, so none of the broadcasts below go to it.
    std::erase_if(room.members, [actor](const Member& m) { return m.actor == actor; });
    p.room = kNoRoom;
    p.actor = 0;
    if (answer) {
      Send(id, LeftMsg{});
      Send(id, LobbyJoinedMsg{});
    }
    if (room.members.empty()) {
      // Has to come before the reset, which clears the key.
      roomsByKey.erase(room.key);
      // Also drops live and queuedForSync, while the id may still wait in a sync slice. FlushSync
      // skips it if the slot is free; if a new room has taken the slot, a doubled id finds nothing
      // dirty the second time.
      room = Room{};
      freeRooms.push_back(roomId);
      --liveRooms;
      return;
    }
    // The leaver's own objects go with it; room objects stay.
    for (const auto& o : room.objects)
      if (o.object.owner == actor) Broadcast(room, DestroyedMsg{o.object.viewId}, 0);
    std::erase_if(room.objects, [actor](const ObjectEntry& o) { return o.object.owner == actor; });
    // Comes after the destroy messages, so clients still know the owner while its objects are
    // removed.
    Broadcast(room, PlayerLeftMsg{actor}, 0);
    if (room.master == actor) {
      // The longest-standing member takes over: when actor 1 leaves a room of 1, 2 and 5, actor 2
      // becomes master.
      room.master = room.members.front().actor;  // members are in actor order
      Broadcast(room, MasterSwitchedMsg{room.master}, 0);
    }
  }

  // ---- messages ----

  void Refused(const char* what, int id) {
    // The sender is not told and stays connected, unlike with Refuse.
    ++totals.dropsRefused;
    spdlog::debug("room: dropped {} from peer {}", what, id);
  }

  // Takes the peer from connected to lobby. An empty player name is accepted, an empty game
  // version is not. Lengths count bytes, not characters.
  void OnHello(int id, const HelloMsg& m) {
    auto& p = peers[id];
    if (p.greeted) return Refused("second hello", id);
    if (m.gameVersion.empty() || m.gameVersion.size() > settings.maxGameVersion)
      return Refuse(
          id, "game version must be 1 to " + std::to_string(settings.maxGameVersion) + " bytes");
    if (m.playerName.size() > settings.maxPlayerName)
      return Refuse(id,
                    "player name longer than " + std::to_string(settings.maxPlayerName) + " bytes");
    p.greeted = true;
    p.gameVersion = m.gameVersion;
    p.name = m.playerName;
    // Sixteen hex digits, padded with zeros, plus the terminator.
    char userId[17];
    std::snprintf(userId, sizeof userId, "%016llx", static_cast<unsigned long long>(random()));
    p.userId = userId;
    Send(id, WelcomeMsg{p.userId});
    Send(id, LobbyJoinedMsg{});
  }

  void OnInstantiate(int id, InstantiateMsg& m) {
    auto& p = peers[id];
    if (p.room == kNoRoom) return Refused("instantiate outside a room", id);
    auto& room = rooms[p.room];
    // The client picks the view id itself, within the range tied to its actor number. That lets it
    // use the object without waiting for the server, and two players cannot pick the same id.
    if (ViewOwnerRange(m.viewId) != p.actor || m.viewId % kViewIdsPerActor == 0)
      return Refused("view id outside the sender's range", id);
    if (m.path.empty() || m.path.size() > settings.maxPath) return Refused("bad path", id);
    if (FindObject(room, m.viewId)) return Refused("view id in use", id);
    if (room.objects.size() >= settings.maxObjectsPerRoom) return Refused("object limit", id);
    if (m.roomObject && room.master != p.actor)
      return Refused("room object from a player who is not the master client", id);
    NetObject o;
    o.viewId = m.viewId;
    // Owner 0 marks a room object, which stays when its creator leaves. The view id still comes
    // from the creator's range.
    o.owner = m.roomObject ? 0 : p.actor;
    o.creator = p.actor;
    o.path = std::move(m.path);
    o.position = m.position;
    o.rotation = m.rotation;
    o.group = m.group;
    // Starts clean, as there is no state to send until the first OnSync.
    room.objects.push_back(ObjectEntry{o, false});
    Broadcast(room, InstantiatedMsg{std::move(o)}, p.actor);
  }

  bool Controls(const Room& room, const NetObject& o, int actor) const {
    // A room object follows the current master, so control passes on by itself when the master
    // changes.
    return o.owner == actor || (o.owner == 0 && room.master == actor);
  }

  void OnDestroy(int id, const DestroyMsg& m) {
    auto& p = peers[id];
    if (p.room == kNoRoom) return Refused("destroy outside a room", id);
    auto& room = rooms[p.room];
    auto* o = FindObject(room, m.viewId);
    if (!o) return;  // already gone: a race, not a fault
    if (!Controls(room, o->object, p.actor)) return Refused("destroy of another's object", id);
    // The pointer o is dangling after this, so the broadcast uses the id from the message.
    std::erase_if(room.objects, [&m](const ObjectEntry& e) { return e.object.viewId == m.viewId; });
    Broadcast(room, DestroyedMsg{m.viewId}, p.actor);
  }

  void OnRpc(int id, RpcMsg& m) {
    auto& p = peers[id];
    if (p.room == kNoRoom) return Refused("remote call outside a room", id);
    if (m.method.empty() || m.method.size() > settings.maxMethod) return Refused("bad method", id);
    auto& room = rooms[p.room];
    auto* o = FindObject(room, m.viewId);
    if (!o) return;  // the object went away meanwhile
    // Looser than Controls: any member may call a method on a room object, not just the master.
    if (o->object.owner != 0 && o->object.owner != p.actor)
      return Refused("remote call on another player's object", id);
    const RpcRelayMsg relayMsg{p.actor, m.viewId, std::move(m.method), std::move(m.args)};
    if (m.target == kTargetActor) {
      // A call to an actor who has left is dropped without being counted.
      if (auto* target = FindMember(room, m.actor)) Send(target->peer, relayMsg);
      return;
    }
    switch (static_cast<RpcTarget>(m.target)) {
      case RpcTarget::All:  // the sender has run its own copy already
      case RpcTarget::Others:
        Broadcast(room, relayMsg, p.actor);
        break;
      case RpcTarget::MasterClient:
        // The master may be the sender itself, who then gets its own call back from the server.
        if (auto* master = FindMember(room, room.master)) Send(master->peer, relayMsg);
        break;
    }
  }

  void OnEvent(int id, EventMsg& m) {
    auto& p = peers[id];
    if (p.room == kNoRoom) return Refused("event outside a room", id);
    // Nothing is stored, so a player who joins later does not see earlier events.
    Broadcast(rooms[p.room], EventRelayMsg{p.actor, m.code, std::move(m.content)}, p.actor);
  }

  void OnSync(int id, SyncMsg& m) {
    auto& p = peers[id];
    if (p.room == kNoRoom) return Refused("state outside a room", id);
    auto& room = rooms[p.room];
    auto* o = FindObject(room, m.viewId);
    if (!o) return;
    if (!Controls(room, o->object, p.actor)) return Refused("state of another's object", id);
    // Overwrites a state that has not gone out yet, so only the newest is sent. JoinOrCreate also
    // hands it to late joiners as part of the object.
    o->object.state = std::move(m.state);
    o->dirty = true;
    if (!room.queuedForSync) {
      room.queuedForSync = true;
      // The room id fixes the slice: room 13 is sent in slice 13 % 8 = 5 of every tick.
      syncSlices[static_cast<std::size_t>(p.room) % kSyncSlices].push_back(p.room);
    }
  }

  void OnReceive(int id, const ENetPacket* packet, Clock::time_point received) {
    auto& p = peers[id];
    // Updated for every message, even one dropped below, because Handle judges a peer's silence by
    // it.
    p.lastHeard = received;
    ++intervalIn;
    if (p.closing) return;
    // Checked before size and decoding, so a flood costs little work and malformed messages use up
    // tokens too.
    if (!TakeToken(p, received)) {
      ++totals.dropsRate;
      return;
    }
    if (packet->dataLength > settings.maxPayload) {
      ++totals.dropsMalformed;
      return;
    }
    auto decoded = Decode({packet->data, packet->dataLength});
    if (!decoded.message) {
      ++totals.dropsMalformed;
      spdlog::debug("room: malformed message from peer {}: {}", id, DecodeErrorName(decoded.error));
      return;
    }
    auto& message = *decoded.message;
    if (!p.greeted && !std::holds_alternative<HelloMsg>(message))
      return Refuse(id, "the first message must be a hello");
    // The handlers get the message by mutable reference, so they can move strings and values out
    // of it.
    std::visit(
        [&](auto& m) {
          using T = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<T, HelloMsg>) {
            OnHello(id, m);
          } else if constexpr (std::is_same_v<T, JoinOrCreateMsg>) {
            JoinOrCreate(id, m);
          } else if constexpr (std::is_same_v<T, LeaveMsg>) {
            LeaveRoom(id, true);
          } else if constexpr (std::is_same_v<T, InstantiateMsg>) {
            OnInstantiate(id, m);
          } else if constexpr (std::is_same_v<T, DestroyMsg>) {
            OnDestroy(id, m);
          } else if constexpr (std::is_same_v<T, RpcMsg>) {
            OnRpc(id, m);
          } else if constexpr (std::is_same_v<T, EventMsg>) {
            OnEvent(id, m);
          } else if constexpr (std::is_same_v<T, SyncMsg>) {
            OnSync(id, m);
          } else {
            ++totals.dropsMalformed;  // a server's message sent to the server
          }
        },
        message);
    // Covers decoding, handling and queueing, but not the flush to the network. Messages dropped
    // by the early returns above are not measured.
    relay.Add(std::chrono::duration<double, std::micro>(Clock::now() - received).count());
  }

  // ---- ticks ----

  // Each peer of a room gets at most one datagram per tick with the latest state of every
  // object that changed and that it does not own itself.
  void FlushSync(std::vector<int>& dirtyRooms) {
    // Each dirty state is encoded once into syncEntries, and each member's batch is then assembled
    // by copying the pieces it needs. The offsets mark the borders: entries of 20, 30 and 25 bytes
    // give 0, 20, 50 and 75, so the second entry spans bytes 20 to 50.
    for (const int roomId : dirtyRooms) {
      auto& room = rooms[roomId];
      if (!room.live) continue;
      room.queuedForSync = false;
      syncEntries.clear();
      syncOffsets.clear();
      std::vector<int> owners;
      for (auto& o : room.objects) {
        if (!o.dirty) continue;
        o.dirty = false;
        syncOffsets.push_back(syncEntries.size());
        // A room object is sent in the master's name, which also keeps it out of the master's own
        // batch.
        const int sender = o.object.owner != 0 ? o.object.owner : room.master;
        EncodeSyncEntry(SyncEntry{sender, o.object.viewId, *o.object.state}, syncEntries);
        owners.push_back(sender);
      }
      // A closing offset, so that entry i + 1 exists for the last entry too.
      syncOffsets.push_back(syncEntries.size());
      for (const auto& m : room.members) {
        // The count precedes the entries, so it must be known first. With senders 1, 1 and 2,
        // member 1 gets one entry, member 2 gets two and member 3 all three.
        std::uint16_t count = 0;
        for (const int owner : owners)
          count += owner != m.actor;
        if (count == 0) continue;
        scratch.clear();
        BeginSyncBatch(count, scratch);
        for (std::size_t i = 0; i < owners.size(); ++i) {
          if (owners[i] == m.actor) continue;
          scratch.insert(scratch.end(), syncEntries.begin() + syncOffsets[i],
                         syncEntries.begin() + syncOffsets[i + 1]);
        }
        // Not marked reliable: ENet does not resend a lost state, and the object's next one
        // replaces it.
        auto* packet = enet_packet_create(scratch.data(), scratch.size(), 0);
        SendPacket(m.peer, packet, kSyncChannel);
        Release(packet);
      }
    }
    dirtyRooms.clear();
  }

  void SweepHellos(Clock::time_point now) {
    const auto limit = std::chrono::milliseconds(settings.helloTimeoutMs);
    for (std::size_t i = 0; i < peers.size(); ++i) {
      auto& p = peers[i];
      // Runs once a second, so a silent peer is refused up to about a second after the limit.
      if (p.live && !p.greeted && !p.closing && now - p.connectedAt > limit)
        Refuse(static_cast<int>(i), "no hello in time");
    }
  }

  void Stats(Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - statsStart).count();
    lastInPerSecond = seconds > 0 ? static_cast<double>(intervalIn) / seconds : 0;
    lastOutPerSecond = seconds > 0 ? static_cast<double>(intervalOut) / seconds : 0;
    // Moves the interval into the totals and clears it in one go; Metrics would count messages
    // twice if only one of the two were done.
    totals.messagesIn += intervalIn;
    totals.messagesOut += intervalOut;
    intervalIn = intervalOut = 0;
    lastRelayP99 = relay.Percentile(0.99);
    lastRelayMax = relay.Max();
    relay.Reset();
    statsStart = now;
    // Built after the rates and relay times are updated, since Line prints the stored values.
    const auto line = Line();
    spdlog::info("room: {}", line);
    if (settings.statsToStdout) {
      std::printf("stats %s\n", line.c_str());
      std::fflush(stdout);
    }
  }

  // Mixes time spans: peers and rooms are current, drops and timeouts count from the start, rates
  // and relay times cover the last finished interval.
  std::string Line() const {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "peers %zu rooms %zu in/s %.0f out/s %.0f drops malformed %llu rate %llu "
                  "refused %llu timeouts %llu relay p99 %.0fus max %.0fus",
                  livePeers, liveRooms, lastInPerSecond, lastOutPerSecond,
                  static_cast<unsigned long long>(totals.dropsMalformed),
                  static_cast<unsigned long long>(totals.dropsRate),
                  static_cast<unsigned long long>(totals.dropsRefused),
                  static_cast<unsigned long long>(totals.timeouts), lastRelayP99, lastRelayMax);
    return buf;
  }

  // ---- the loop ----

  void Handle(ENetEvent& event, std::size_t host) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        // Shared sockets hold more slots than the server takes players.
        const bool full = livePeers >= settings.maxPeers;
        const int id = AddPeer(event.peer, host);
        if (full) Refuse(id, "the server is full");
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        const auto received = Clock::now();
        if (event.peer->data) OnReceive(PeerId(event.peer), event.packet, received);
        // A received packet belongs to the caller and is freed here in every case, so handlers
        // must not keep pointers into it.
        enet_packet_destroy(event.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT:
        if (event.peer->data) {
          const int id = PeerId(event.peer);
          const auto silent = Clock::now() - peers[id].lastHeard;
          // ENet reports a lost peer and an orderly goodbye with the same event, so the time since
          // the last message tells them apart: with timeoutMs at 10000, 9000 ms or more counts as
          // a timeout.
          if (silent >= std::chrono::milliseconds(settings.timeoutMs) * 9 / 10) ++totals.timeouts;
          RemovePeer(id);
        }
        break;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }

  // Every service call and every flush walks all of the host's peer slots, so one pass takes
  // one service call (which reads up to 256 datagrams) and hands out everything it queued;
  // the caller flushes once. More waiting datagrams make the next pass return at once.
  void Drain(std::size_t host) {
    ENetEvent event;
    int got = enet_host_service(hosts.Host(host), &event, 0);
    while (got > 0) {
      Handle(event, host);
      got = enet_host_check_events(hosts.Host(host), &event);
    }
    hosts.Window(host).Widen();
  }

  void Flush() {
    for (std::size_t i = 0; i < hosts.Size(); ++i) {
      if (!hostHasOutput[i]) continue;
      hostHasOutput[i] = false;
      enet_host_flush(hosts.Host(i));
    }
  }

  // Waits at most `wait` for a datagram on any host's socket; marks the hosts that have one.
  void WaitForTraffic(Clock::duration wait) {
    // A deadline already past gives a negative wait, which becomes 0 and only polls.
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(wait, Clock::duration{}));
    const timespec waitSpec{static_cast<time_t>(ns.count() / 1000000000),
                            static_cast<long>(ns.count() % 1000000000)};
    // Takes nanoseconds, so a slice deadline is not rounded to whole milliseconds. On an error
    // such as a signal, n is -1 and no host is marked.
    const int n =
        ::epoll_pwait2(epoll, ready.data(), static_cast<int>(ready.size()), &waitSpec, nullptr);
    for (int i = 0; i < n; ++i)
      readable[ready[static_cast<std::size_t>(i)].data.u32] = true;
  }

  void RunOnce(std::uint32_t timeoutMs) {
    auto now = Clock::now();
    const auto most = std::chrono::milliseconds(std::min<long long>(timeoutMs, kServicePeriodMs));
    // Wakes at the next slice or after at most 5 ms, even if the caller allows longer.
    WaitForTraffic(std::min<Clock::duration>(nextSliceAt - now, most));
    now = Clock::now();
    for (std::size_t i = 0; i < hosts.Size(); ++i) {
      if (!readable[i] && now - lastServiced[i] < std::chrono::milliseconds(kServicePeriodMs))
        continue;
      readable[i] = false;
      lastServiced[i] = now;
      Drain(i);
    }
    now = Clock::now();
    // At 20 ticks a second, a tick of 50000 µs is split into 8 slices of 6250 µs, so each room
    // still gets its turn every 50 ms. A tickHz of 0 is treated as 1.
    const auto slicePeriod =
        std::chrono::microseconds(1000000 / std::max(1, settings.tickHz)) / kSyncSlices;
    if (now >= nextSliceAt) {
      // Runs after the hosts are drained, so states that arrived in this pass can still go out
      // with it.
      FlushSync(syncSlices[nextSlice]);
      nextSlice = (nextSlice + 1) % kSyncSlices;
      // Steps from the planned time rather than from now, so small delays do not add up. After a
      // longer stall the schedule restarts at now, instead of working off a backlog.
      nextSliceAt += slicePeriod;
      if (nextSliceAt < now) nextSliceAt = now;
    }
    if (now >= nextHelloSweep) {
      SweepHellos(now);
      nextHelloSweep = now + std::chrono::seconds(1);
    }
    if (now >= nextStats) {
      Stats(now);
      nextStats = now + std::chrono::seconds(settings.statsSeconds);
    }
    // Last, so that one flush per host carries the replies, relays and states of the whole pass.
    Flush();
  }
};

RoomServer::RoomServer(ServerSettings settings)
    : impl_(std::make_unique<Impl>(std::move(settings))) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
RoomServer::~RoomServer() = default;

bool RoomServer::Start(std::string* error) {
  auto& s = impl_->settings;
  auto& impl = *impl_;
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
  // With 2000 players on 4 hosts, each gets 500 * 3 / 2 + 64 = 814 slots. A single host needs no
  // spare room, as nothing is spread.
  group.slotsPerHost = group.hosts == 1
                           ? s.maxPeers
                           : std::min<std::size_t>(ENET_PROTOCOL_MAXIMUM_PEER_ID,
                                                   s.maxPeers / group.hosts * 3 / 2 + 64);
  group.channels = kChannelCount;
  // ENet stops reassembling far beyond the payload limit (and the sender stalls, which only a
  // broken client does); up to this size an oversized message is just dropped and counted.
  group.maximumPacketSize = std::max<std::size_t>(64 * 1024, s.maxPayload);
  // The configured buffer is shared among the hosts, but none gets less than 1 MiB: 8 MiB over 4
  // hosts gives 2 MiB each, over 16 hosts still 1 MiB.
  group.socketBuffer = std::max<std::size_t>(s.socketBuffer / group.hosts, 1 << 20);
  std::string reason;
  if (!impl.hosts.Open(group, &reason)) {
    if (error) *error = reason;
    return false;
  }
  impl.epoll = ::epoll_create1(EPOLL_CLOEXEC);
  if (impl.epoll < 0) {
    if (error) *error = "no epoll";
    return false;
  }
  // One slot per host, so a single wait can report them all.
  impl.ready.resize(impl.hosts.Size());
  const auto now = Clock::now();
  for (std::size_t i = 0; i < impl.hosts.Size(); ++i) {
    impl.hostHasOutput.push_back(false);
    epoll_event watch{};
    // Level-triggered: a socket with datagrams left over is reported again at the next wait, so a
    // pass need not empty it.
    watch.events = EPOLLIN;
    // The host's index, which WaitForTraffic reads back to set readable.
    watch.data.u32 = static_cast<std::uint32_t>(i);
    ::epoll_ctl(impl.epoll, EPOLL_CTL_ADD, impl.hosts.Host(i)->socket, &watch);
    impl.readable.push_back(false);
    impl.lastServiced.push_back(now);
  }
  impl.nextSliceAt = impl.statsStart = impl.nextHelloSweep = now;
  impl.nextStats = now + std::chrono::seconds(s.statsSeconds);
  return true;
}

std::uint16_t RoomServer::Port() const {
  return impl_->hosts.Port();
}

std::size_t RoomServer::Sockets() const {
  return impl_->hosts.Size();
}

void RoomServer::RunOnce(std::uint32_t timeoutMs) {
  impl_->RunOnce(timeoutMs);
}

void RoomServer::Run(const std::atomic<bool>& stop) {
  // Relaxed order is enough, as the flag guards no other data. It is checked between passes, whose
  // wait RunOnce cuts to 5 ms.
  while (!stop.load(std::memory_order_relaxed))
    impl_->RunOnce(50);
  Shutdown();
}

void RoomServer::Shutdown() {
  auto& impl = *impl_;
  for (auto& p : impl.peers)
    if (p.live) enet_peer_disconnect_later(p.enet, 1);
  // A short grace so the goodbyes reach the clients; silent ones are cut off.
  const auto until = Clock::now() + std::chrono::milliseconds(300);
  // Each confirmed goodbye comes back through Handle, which lowers livePeers. Packets broadcast
  // meanwhile to other closing peers are not accepted by ENet and are freed by Release.
  while (impl.livePeers > 0 && Clock::now() < until) {
    impl.WaitForTraffic(std::chrono::milliseconds(10));
    for (std::size_t i = 0; i < impl.hosts.Size(); ++i)
      impl.Drain(i);
  }
  // A reset drops the connection without telling the client and raises no event, so these peers
  // still count in the last stats line.
  for (auto& p : impl.peers)
    if (p.live) enet_peer_reset(p.enet);
  for (std::size_t i = 0; i < impl.hosts.Size(); ++i)
    enet_host_flush(impl.hosts.Host(i));
  // Brings the unfinished interval into the totals and logs it.
  impl.Stats(Clock::now());
}

ServerMetrics RoomServer::Metrics() const {
  auto m = impl_->totals;
  m.peers = impl_->livePeers;
  m.rooms = impl_->liveRooms;
  // Adds what came in since the last Stats call. The relay times, in contrast, are those of the
  // last finished interval.
  m.messagesIn += impl_->intervalIn;
  m.messagesOut += impl_->intervalOut;
  m.relayP99Us = impl_->lastRelayP99;
  m.relayMaxUs = impl_->lastRelayMax;
  return m;
}

std::string RoomServer::MetricsLine() const {
  return impl_->Line();
}

}  // namespace pa::room
