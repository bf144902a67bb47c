/*
 * Holds the connections and rooms of one server process and relays messages between the players of
 * a room, whatever transport each came in on. Transports announce a connection with Open, pass its
 * bytes to Receive and end it with Closed; OnReceive limits, decodes and hands each message to a
 * handler, which checks it and answers through Send or Broadcast. Object states are only stored
 * and marked there, and Tick sends them later. Tick also drops silent newcomers, reports
 * statistics and serves the fleet's directory. Nothing is locked, so calls must come one at a
 * time.
 */
#include "services/room/room_core.h"

#include <arpa/inet.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <unordered_map>
#include <vector>

#include "services/room/protocol.h"
#include "services/room/room_placement.h"

namespace pa::room {

// The address is kept in network byte order, so it is turned to host order first and the top byte
// prints first.
std::string PeerAddress::Text() const {
  const std::uint32_t host = ntohl(ipv4);
  return fmt::format("{}.{}.{}.{}:{}", host >> 24, (host >> 16) & 0xff, (host >> 8) & 0xff,
                     host & 0xff, port);
}

namespace {

using Clock = RoomClock;

// Relay times in microseconds, 1 µs a bucket; the last bucket holds everything slower.
class LatencyHistogram {
 public:
  void Add(double us) {
    // The fraction is cut off, so 12.7 µs counts in bucket 12; a negative time counts as 0.
    const auto i = static_cast<std::size_t>(us < 0 ? 0 : us);
    ++buckets_[std::min(i, buckets_.size() - 1)];
    ++count_;
    max_ = std::max(max_, us);
  }
  // Walks the buckets until more than p of the samples are behind it and returns that bucket's
  // upper edge. With 1000 samples and p = 0.99, want is 990, so the bucket holding the 991st
  // fastest sample answers. Samples beyond the last bucket read as 4096 here; Max keeps their real
  // time.
  double Percentile(double p) const {
    if (count_ == 0) return 0;
    const auto want = static_cast<std::uint64_t>(p * static_cast<double>(count_));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
      seen += buckets_[i];
      if (seen > want) return static_cast<double>(i + 1);
    }
    return max_;
  }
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
constexpr std::size_t kSyncSlices = 8;  // per tick

// One slot of Impl::peers, named by its index. Slots are reused after a connection ends, so work
// that outlives the current call must compare `serial` as well as the index. The transport is not
// owned and must outlive its peers.
struct Peer {
  ServerTransport* transport = nullptr;
  std::uint32_t handle = 0;  // the transport's own name for the connection
  PeerAddress address;
  bool live = false;
  bool greeted = false;
  // Set once the peer was refused: its messages are ignored, but the slot stays taken until the
  // transport reports the close.
  bool closing = false;
  bool placing = false;      // a join waits for the fleet's directory
  std::uint64_t serial = 0;  // tells a later player in the same slot from this one
  std::string gameVersion;
  std::string name;
  std::string userId;
  int room = kNoRoom;
  int actor = 0;
  // The message allowance left, refilled by TakeToken.
  double tokens = 0;
  Clock::time_point lastRefill;
  Clock::time_point connectedAt;
  Clock::time_point lastHeard;
};

struct Member {
  int actor = 0;
  int peer = 0;
};

// An object as a late joiner would see it, including its latest state. `dirty` means that state
// has not gone out to the room yet; only OnSync sets it, after storing a state.
struct ObjectEntry {
  NetObject object;
  bool dirty = false;
};

// One slot of Impl::rooms, reused like a peer's. A live room has at least one member: LeaveRoom
// clears the slot when the last one goes.
struct Room {
  bool live = false;
  std::string key;
  std::string name;
  std::uint8_t maxPlayers = 0;
  bool publishUserId = false;
  // Counts up for the life of the room and never hands out a number twice, so objects and messages
  // of a player who left cannot be taken for a newcomer's. Numbers start at 1, which leaves 0 free
  // to mean "nobody" or "the room".
  int nextActor = 1;
  int master = 0;
  // Keeps the room from being listed twice in its slice, however many states arrive before the
  // flush.
  bool queuedForSync = false;
  std::vector<Member> members;       // in actor order
  std::vector<ObjectEntry> objects;  // in creation order
};

// Players of different game versions never meet, even in rooms of the same name. The zero byte
// keeps the two parts apart: version "1" with room "2a" and version "12" with room "a" would
// otherwise share a key.
std::string RoomKey(const std::string& version, const std::string& name) {
  std::string key;
  key.reserve(version.size() + name.size() + 1);
  key += version;
  key += '\0';
  key += name;
  return key;
}

}  // namespace

struct RoomCore::Impl {
  ServerSettings settings;
  std::vector<Peer> peers;
  std::vector<int> freePeers;
  std::vector<Room> rooms;
  std::vector<int> freeRooms;
  std::unordered_map<std::string, int> roomsByKey;
  // A tick's states go out in slices, a room in each slice by its id: sending the whole tick
  // at once would hold up the remote calls that arrive meanwhile.
  std::array<std::vector<int>, kSyncSlices> syncSlices;  // rooms with dirty states
  std::size_t nextSlice = 0;
  Clock::time_point nextSliceAt;
  std::size_t livePeers = 0;
  std::size_t liveRooms = 0;
  std::uint64_t nextSerial = 1;
  RoomPlacement* placement = nullptr;  // in a fleet
  // Joins that came while the directory was out of reach, placed again once it is back.
  struct HeldJoin {
    int peer = 0;
    std::uint64_t serial = 0;
    JoinOrCreateMsg msg;
  };
  std::vector<HeldJoin> heldJoins;
  std::uint64_t handOvers = 0;
  std::unordered_map<std::uint32_t, std::size_t> peersByAddress;  // live connections per IPv4
  std::mt19937_64 random{std::random_device{}()};

  Clock::time_point nextStats;
  Clock::time_point statsStart;
  Clock::time_point nextHelloSweep;

  // Message counts are added here only when an interval ends in Stats; drops, joins and timeouts
  // count at once.
  ServerMetrics totals;
  std::uint64_t intervalIn = 0;
  std::uint64_t intervalOut = 0;
  double lastInPerSecond = 0;
  double lastOutPerSecond = 0;
  LatencyHistogram relay;
  double lastRelayP99 = 0;
  double lastRelayMax = 0;

  // One buffer for every outgoing message, to spare an allocation each time. The next encoding
  // overwrites it, so nothing may be encoded between filling it and sending it.
  std::vector<std::uint8_t> scratch;
  std::vector<std::uint8_t> syncEntries;
  std::vector<std::size_t> syncOffsets;
  std::vector<std::uint32_t> handles;
  std::function<std::string()> extra;

  explicit Impl(ServerSettings s) : settings(std::move(s)) {
    const auto now = Clock::now();
    // The first slice and the first hello sweep are due at once, the first statistics only after a
    // full interval.
    nextSliceAt = statsStart = nextHelloSweep = now;
    nextStats = now + std::chrono::seconds(settings.statsSeconds);
  }

  // ---- sending ----

  void SendEncoded(int peer, Delivery delivery) {
    const auto& p = peers[peer];
    intervalOut += p.transport->Send({&p.handle, 1}, scratch, delivery);
  }

  void Send(int peer, const Message& message) {
    scratch.clear();
    Encode(message, scratch);
    SendEncoded(peer, Delivery::Reliable);
  }

  // To every member of `room` but `except` (an actor number, 0 for none). The message is
  // encoded once and handed to each transport once, with all of its members at a time.
  void Broadcast(Room& room, const Message& message, int except) {
    // Encoding waits for the first receiver, so a room whose only member is `except` costs
    // nothing.
    bool encoded = false;
    for (std::size_t i = 0; i < room.members.size(); ++i) {
      const auto& first = room.members[i];
      if (first.actor == except) continue;
      ServerTransport* transport = peers[first.peer].transport;
      // A transport is served at the first of its members that is not excepted; later members find
      // it handled. With members A on ENet, B on WebSocket and C on ENet, i = 0 sends to A and C,
      // i = 1 to B, and i = 2 is skipped.
      bool handled = false;
      for (std::size_t j = 0; j < i && !handled; ++j)
        handled =
            room.members[j].actor != except && peers[room.members[j].peer].transport == transport;
      if (handled) continue;
      if (!encoded) {
        scratch.clear();
        Encode(message, scratch);
        encoded = true;
      }
      handles.clear();
      for (std::size_t j = i; j < room.members.size(); ++j) {
        const auto& m = room.members[j];
        if (m.actor != except && peers[m.peer].transport == transport)
          handles.push_back(peers[m.peer].handle);
      }
      intervalOut += transport->Send(handles, scratch, Delivery::Reliable);
    }
  }

  // ---- peers ----

  int AddPeer(ServerTransport& transport, std::uint32_t handle, const PeerAddress& address) {
    int id;
    if (!freePeers.empty()) {
      id = freePeers.back();
      freePeers.pop_back();
    } else {
      id = static_cast<int>(peers.size());
      peers.emplace_back();
    }
    auto& p = peers[id];
    p = Peer{};
    p.transport = &transport;
    p.handle = handle;
    p.address = address;
    p.live = true;
    p.serial = nextSerial++;
    // A new peer starts with a full second's allowance, enough for the burst of a join.
    p.tokens = settings.messagesPerSecond;
    p.lastRefill = p.connectedAt = p.lastHeard = Clock::now();
    ++livePeers;
    ++peersByAddress[address.ipv4];
    return id;
  }

  void RemovePeer(int id) {
    auto& p = peers[id];
    if (!p.live) return;
    // Leaving comes before the reset, because it needs the peer's room, actor number and game
    // version. No answer is sent, as the connection is gone.
    LeaveRoom(id, false);
    // An address with no connections left is erased, so the map grows with the live connections
    // and not with every address ever seen.
    if (auto it = peersByAddress.find(p.address.ipv4);
        it != peersByAddress.end() && --it->second == 0)
      peersByAddress.erase(it);
    p = Peer{};
    freePeers.push_back(id);
    --livePeers;
  }

  // Says why and lets the transport deliver the reason before the connection closes.
  void Refuse(int id, std::string reason) {
    auto& p = peers[id];
    if (p.closing) return;
    spdlog::info("room: refusing peer {} ({} {}): {}", id, p.transport->name(), p.address.Text(),
                 reason);
    Send(id, RefusedMsg{std::move(reason)});
    p.transport->Close(p.handle);
    p.closing = true;
  }

  // A token bucket that holds at most one second of messages. At 50 messages a second, 20 ms of
  // quiet give back one token, and a peer that was quiet for a minute still has only 50 to spend
  // at once. Fractions are kept, so a slow trickle adds up.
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
    for (auto& m : room.members)
      if (m.actor == actor) return &m;
    return nullptr;
  }

  ObjectEntry* FindObject(Room& room, int viewId) {
    for (auto& o : room.objects)
      if (o.object.viewId == viewId) return &o;
    return nullptr;
  }

  // The user id goes out only if the room was created to publish it; otherwise the others get an
  // empty one.
  WirePlayer WireOf(const Room& room, int peer, int actor) const {
    const auto& p = peers[peer];
    return WirePlayer{actor, p.name, room.publishUserId ? p.userId : std::string()};
  }

  // Answers a join with a failure and leaves the connection open, so the player can try another
  // room.
  void JoinFailed(int id, JoinFailure code, std::string message) {
    Send(id, JoinFailedMsg{static_cast<std::uint8_t>(code), std::move(message)});
  }

  // A join from inside a room leaves that room first, even if the new join then fails. The player
  // gets the messages for leaving before the answer to the join.
  void JoinOrCreate(int id, const JoinOrCreateMsg& msg) {
    auto& p = peers[id];
    if (p.room != kNoRoom) LeaveRoom(id, true);
    if (msg.room.empty() || msg.room.size() > settings.maxRoomName) {
      JoinFailed(id, JoinFailure::InvalidName,
                 "room name must be 1 to " + std::to_string(settings.maxRoomName) + " bytes");
      return;
    }
    // In a fleet a room this process does not hold may live on another one.
    if (placement && !roomsByKey.contains(RoomKey(p.gameVersion, msg.room)))
      return PlaceJoin(id, msg);
    JoinHere(id, msg);
  }

  // Asks the fleet's directory where the room lives; the answer comes in a later pass.
  void PlaceJoin(int id, const JoinOrCreateMsg& msg) {
    auto& p = peers[id];
    // The second join gets no answer of its own; the one under way will still be answered.
    if (p.placing) return Refused("a second join while one is placed", id);
    p.placing = true;
    // The same clamp as in JoinHere, so the directory and the room agree on the size. With a cap
    // of 20, a request for 0 or 40 becomes 20 and one for 4 stays 4.
    const auto maxPlayers = (msg.maxPlayers == 0 || msg.maxPlayers > settings.maxPlayersCap)
                                ? settings.maxPlayersCap
                                : msg.maxPlayers;
    // The callback may run after this call is over, so it takes a copy of the message and the
    // peer's serial instead of references. By then the slot may be empty or belong to another
    // player, which the serial shows.
    placement->Place(
        p.gameVersion, msg.room, maxPlayers, msg.publishUserId,
        [this, id, serial = p.serial, msg](PlaceAnswer answer) {
          auto& q = peers[id];
          if (!q.live || q.serial != serial || q.closing) return;  // gone meanwhile
          q.placing = false;
          switch (answer.kind) {
            case PlaceAnswer::Kind::Here:
              return JoinHere(id, msg);
            case PlaceAnswer::Kind::There: {
              // A player goes on over the transport it came in on.
              const bool ws = std::string_view(q.transport->name()) == "ws";
              const auto& to = ws ? answer.wsAddress : answer.address;
              if (to.empty())
                return JoinFailed(
                    id, JoinFailure::GameFull,
                    "room \"" + msg.room + "\" lives on a server this player cannot reach");
              ++handOvers;
              // This process drops nothing yet: the peer stays connected, outside any room, until
              // its client goes over.
              return Send(id, HandOverMsg{to, answer.ticket});
            }
            case PlaceAnswer::Kind::Full:
              return JoinFailed(id, JoinFailure::GameFull, "room \"" + msg.room + "\" is full");
            case PlaceAnswer::Kind::NoServer:
              return JoinFailed(id, JoinFailure::TooManyRooms,
                                "no server of the fleet takes new rooms");
            case PlaceAnswer::Kind::Unreachable:
              // Failing would send the game through its overflow names at once, each failing
              // in turn: the join waits for the directory instead, as a slow answer would.
              q.placing = true;
              heldJoins.push_back(HeldJoin{id, serial, msg});
              return;
          }
        });
  }

  // A player with a ticket for a room of this process: admitted once, before it expires.
  void OnAdmit(int id, const AdmitMsg& m) {
    auto& p = peers[id];
    if (!placement) return Refused("a ticket outside a fleet", id);
    if (p.room != kNoRoom) LeaveRoom(id, true);
    auto answer = placement->Admit(m.ticket);
    // Rooms are kept apart by game version, so a ticket for another version would put the player
    // into a room under the wrong key.
    if (answer.admitted && answer.gameVersion != p.gameVersion) {
      answer.admitted = false;
      answer.reason = "the ticket is for another game version";
    }
    if (!answer.admitted) {
      spdlog::info("room: refused a ticket from peer {}: {}", id, answer.reason);
      return JoinFailed(id, JoinFailure::NotInLobby, answer.reason);
    }
    // Goes straight to JoinHere: JoinOrCreate would ask the directory again when the room does not
    // exist here yet.
    JoinHere(id, JoinOrCreateMsg{answer.room, answer.maxPlayers, answer.publishUserId});
  }

  // Puts the player into the room, creating it if there is none under the key. In a room that
  // exists already, the size and user id options of the message are ignored: its first player set
  // them.
  void JoinHere(int id, const JoinOrCreateMsg& msg) {
    auto& p = peers[id];
    auto key = RoomKey(p.gameVersion, msg.room);
    int roomId;
    if (auto it = roomsByKey.find(key); it != roomsByKey.end()) {
      roomId = it->second;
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
      r = Room{};
      r.live = true;
      // Copied here because the key is moved into the map below; LeaveRoom needs it to find the
      // map entry again.
      r.key = key;
      r.name = msg.room;
      r.maxPlayers = (msg.maxPlayers == 0 || msg.maxPlayers > settings.maxPlayersCap)
                         ? settings.maxPlayersCap
                         : msg.maxPlayers;
      r.publishUserId = msg.publishUserId;
      roomsByKey.emplace(std::move(key), roomId);
      ++liveRooms;
      // The directory hears of the new room before it hears of its player count below.
      if (placement) placement->RoomOpened(p.gameVersion, r.name, r.maxPlayers, 0);
    }
    auto& room = rooms[roomId];
    const int actor = room.nextActor++;
    // The first player in becomes the master client. Appending rising numbers also keeps the
    // members in actor order, which LeaveRoom relies on to choose a successor.
    if (room.members.empty()) room.master = actor;
    room.members.push_back(Member{actor, id});
    p.room = roomId;
    p.actor = actor;
    ++totals.joins;

    // Built after the newcomer was added, so the list names it too. It gets this before any
    // object, and so knows every player an object can belong to.
    JoinedMsg joined;
    joined.room = room.name;
    joined.maxPlayers = room.maxPlayers;
    joined.actor = actor;
    joined.master = room.master;
    for (const auto& m : room.members)
      joined.players.push_back(WireOf(room, m.peer, m.actor));
    Send(id, joined);
    if (placement) placement->RoomPlayers(p.gameVersion, room.name, room.members.size());
    // Leaves out the newcomer, who has the whole list already.
    Broadcast(room, PlayerEnteredMsg{WireOf(room, id, actor)}, actor);
    // The late joiner sees every live object as it is now.
    for (const auto& o : room.objects)
      Send(id, InstantiatedMsg{o.object});
  }

  // Takes the peer out of its room and tells the rest; `answer` is false when the connection is
  // gone. Does nothing for a peer outside a room.
  void LeaveRoom(int id, bool answer) {
    auto& p = peers[id];
    if (p.room == kNoRoom) return;
    const int roomId = p.room;
    auto& room = rooms[roomId];
    // Copied because p.actor is cleared below, while the objects and messages still need the
    // number.
    const int actor = p.actor;
    // The leaver goes first, so the broadcasts below do not reach it.
    std::erase_if(room.members, [actor](const Member& m) { return m.actor == actor; });
    p.room = kNoRoom;
    p.actor = 0;
    if (answer) {
      Send(id, LeftMsg{});
      Send(id, LobbyJoinedMsg{});
    }
    // Must come before the room is cleared, as it needs the room's name.
    if (placement) {
      if (room.members.empty())
        placement->RoomClosed(p.gameVersion, room.name);
      else
        placement->RoomPlayers(p.gameVersion, room.name, room.members.size());
    }
    // The room's number may still wait in a sync slice. FlushSync skips it while the slot is not
    // live, and if a new room has taken the slot, an extra pass finds nothing dirty and sends
    // nothing.
    if (room.members.empty()) {
      roomsByKey.erase(room.key);
      room = Room{};
      freeRooms.push_back(roomId);
      --liveRooms;
      return;
    }
    // The leaver's own objects go with it; room objects stay.
    for (const auto& o : room.objects)
      if (o.object.owner == actor) Broadcast(room, DestroyedMsg{o.object.viewId}, 0);
    // Room objects have owner 0 and actor numbers start at 1, so they never match.
    std::erase_if(room.objects, [actor](const ObjectEntry& o) { return o.object.owner == actor; });
    Broadcast(room, PlayerLeftMsg{actor}, 0);
    // The lowest actor number left takes over: when master 2 leaves players 3 and 5, it is 3.
    // There is always one, as the empty room returned above. Control of the room objects moves
    // with the role, because Controls looks at room.master each time.
    if (room.master == actor) {
      room.master = room.members.front().actor;  // members are in actor order
      Broadcast(room, MasterSwitchedMsg{room.master}, 0);
    }
  }

  // ---- messages ----

  void Refused(const char* what, int id) {
    ++totals.dropsRefused;
    spdlog::debug("room: dropped {} from peer {}", what, id);
  }

  // Opens the conversation: until this succeeds, OnReceive accepts nothing else. An empty player
  // name is allowed, an empty game version is not, since it is part of every room key.
  void OnHello(int id, const HelloMsg& m) {
    auto& p = peers[id];
    if (p.greeted) return Refused("second hello", id);
    if (m.gameVersion.empty() || m.gameVersion.size() > settings.maxGameVersion)
      return Refuse(
          id, "game version must be 1 to " + std::to_string(settings.maxGameVersion) + " bytes");
    if (m.playerName.size() > settings.maxPlayerName)
      return Refuse(id,
                    "player name longer than " + std::to_string(settings.maxPlayerName) + " bytes");
    // Cut off from the fleet, this process could neither find nor claim a room: the player's
    // client tries the next server of its list.
    if (placement && !placement->online())
      return Refuse(id, "this server is out of reach of its fleet's room directory");
    p.greeted = true;
    p.gameVersion = m.gameVersion;
    p.name = m.playerName;
    // Sixteen hexadecimal digits for 64 random bits, and the closing zero.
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
    // The client picks the id itself, so it must come from the range of its own actor number; two
    // players can then never pick the same one at the same time. Room objects also use their
    // creator's range. Multiples of kViewIdsPerActor are refused.
    if (ViewOwnerRange(m.viewId) != p.actor || m.viewId % kViewIdsPerActor == 0)
      return Refused("view id outside the sender's range", id);
    if (m.path.empty() || m.path.size() > settings.maxPath) return Refused("bad path", id);
    if (FindObject(room, m.viewId)) return Refused("view id in use", id);
    if (room.objects.size() >= settings.maxObjectsPerRoom) return Refused("object limit", id);
    if (m.roomObject && room.master != p.actor)
      return Refused("room object from a player who is not the master client", id);
    // Only what the game itself creates: anything else would appear on every client of the room.
    const auto& allowed = m.roomObject ? settings.roomTemplates : settings.playerTemplates;
    if (std::find(allowed.begin(), allowed.end(), m.path) == allowed.end())
      return Refused(m.roomObject ? "room object of a template the game does not share"
                                  : "object of a template the game does not share",
                     id);
    // Counted by creator, not owner: a room object has owner 0 and would otherwise escape the
    // limit of the master client who made it.
    const auto made =
        std::count_if(room.objects.begin(), room.objects.end(),
                      [&p](const ObjectEntry& e) { return e.object.creator == p.actor; });
    if (static_cast<std::size_t>(made) >= settings.maxObjectsPerPlayer)
      return Refused("the player's object limit", id);
    NetObject o;
    o.viewId = m.viewId;
    // Owner 0 marks a room object: it outlives its creator and is controlled by whoever is master
    // client.
    o.owner = m.roomObject ? 0 : p.actor;
    o.creator = p.actor;
    o.path = std::move(m.path);
    o.position = m.position;
    o.rotation = m.rotation;
    o.group = m.group;
    room.objects.push_back(ObjectEntry{o, false});
    // The sender is left out; the object is stored by copy above, so it can be moved from here.
    Broadcast(room, InstantiatedMsg{std::move(o)}, p.actor);
  }

  // A player controls its own objects, and the master client also those of the room. With master
  // 3, an object of owner 0 obeys actor 3 alone.
  bool Controls(const Room& room, const NetObject& o, int actor) const {
    return o.owner == actor || (o.owner == 0 && room.master == actor);
  }

  void OnDestroy(int id, const DestroyMsg& m) {
    auto& p = peers[id];
    if (p.room == kNoRoom) return Refused("destroy outside a room", id);
    auto& room = rooms[p.room];
    auto* o = FindObject(room, m.viewId);
    if (!o) return;  // already gone: a race, not a fault
    if (!Controls(room, o->object, p.actor)) return Refused("destroy of another's object", id);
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
    // Looser than Controls: any player of the room may call a method on a room object, not just
    // the master client.
    if (o->object.owner != 0 && o->object.owner != p.actor)
      return Refused("remote call on another player's object", id);
    const RpcRelayMsg relayMsg{p.actor, m.viewId, std::move(m.method), std::move(m.args)};
    // Tested before the cast below, because this value means one named player rather than a group.
    // If that player has left, the call is dropped.
    if (m.target == kTargetActor) {
      if (auto* target = FindMember(room, m.actor)) Send(target->peer, relayMsg);
      return;
    }
    switch (static_cast<RpcTarget>(m.target)) {
      case RpcTarget::All:  // the sender has run its own copy already
      case RpcTarget::Others:
        Broadcast(room, relayMsg, p.actor);
        break;
      // The master client gets the call even when it is the sender itself.
      case RpcTarget::MasterClient:
        if (auto* master = FindMember(room, room.master)) Send(master->peer, relayMsg);
        break;
    }
  }

  void OnEvent(int id, EventMsg& m) {
    auto& p = peers[id];
    if (p.room == kNoRoom) return Refused("event outside a room", id);
    Broadcast(rooms[p.room], EventRelayMsg{p.actor, m.code, std::move(m.content)}, p.actor);
  }

  void OnSync(int id, SyncMsg& m) {
    auto& p = peers[id];
    if (p.room == kNoRoom) return Refused("state outside a room", id);
    auto& room = rooms[p.room];
    auto* o = FindObject(room, m.viewId);
    if (!o) return;
    if (!Controls(room, o->object, p.actor)) return Refused("state of another's object", id);
    // Overwrites a state that has not been sent yet: if three arrive between two flushes, only the
    // last goes out. Late joiners get the stored state too.
    o->object.state = std::move(m.state);
    o->dirty = true;
    if (!room.queuedForSync) {
      room.queuedForSync = true;
      // The same room always lands in the same slice, such as room 10 in slice 2, so its states go
      // out at an even pace.
      syncSlices[static_cast<std::size_t>(p.room) % kSyncSlices].push_back(p.room);
    }
  }

  void OnReceive(int id, std::span<const std::uint8_t> bytes, Clock::time_point received) {
    auto& p = peers[id];
    // Even a message dropped below shows that the connection is alive.
    p.lastHeard = received;
    ++intervalIn;
    if (p.closing) return;
    // Comes before the size check and the decoding, so a flood costs little work.
    if (!TakeToken(p, received)) {
      ++totals.dropsRate;
      return;
    }
    if (bytes.size() > settings.maxPayload) {
      ++totals.dropsMalformed;
      return;
    }
    auto decoded = Decode(bytes);
    if (!decoded.message) {
      ++totals.dropsMalformed;
      spdlog::debug("room: malformed message from peer {}: {}", id, DecodeErrorName(decoded.error));
      return;
    }
    auto& message = *decoded.message;
    if (!p.greeted && !std::holds_alternative<HelloMsg>(message))
      return Refuse(id, "the first message must be a hello");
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
          } else if constexpr (std::is_same_v<T, AdmitMsg>) {
            OnAdmit(id, m);
          } else {
            ++totals.dropsMalformed;  // a server's message sent to the server
          }
        },
        message);
    // Measured from the arrival the transport noted to the end of the handling, so time spent
    // waiting for its turn counts. Messages dropped above are not measured.
    relay.Add(std::chrono::duration<double, std::micro>(Clock::now() - received).count());
  }

  // ---- ticks ----

  // Each peer of a room gets at most one datagram per tick with the latest state of every
  // object that changed and that it does not own itself.
  void FlushSync(std::vector<int>& dirtyRooms) {
    for (const int roomId : dirtyRooms) {
      auto& room = rooms[roomId];
      if (!room.live) continue;
      room.queuedForSync = false;
      syncEntries.clear();
      syncOffsets.clear();
      // Runs beside the encoded entries: owners[i] controls entry i.
      std::vector<int> owners;
      for (auto& o : room.objects) {
        if (!o.dirty) continue;
        o.dirty = false;
        syncOffsets.push_back(syncEntries.size());
        // A room object's state came from the master client, who must not get it back.
        const int sender = o.object.owner != 0 ? o.object.owner : room.master;
        EncodeSyncEntry(SyncEntry{sender, o.object.viewId, *o.object.state}, syncEntries);
        owners.push_back(sender);
      }
      // A closing offset, so that entry i always ends at offset i + 1. Entries of 20 and 30 bytes
      // give 0, 20 and 50, and the second one is bytes 20 up to 50.
      syncOffsets.push_back(syncEntries.size());
      for (const auto& m : room.members) {
        // The batch begins with its number of entries, so they are counted before any is copied. A
        // member who controls every changed object gets nothing.
        std::uint16_t count = 0;
        for (const int owner : owners)
          count += owner != m.actor;
        if (count == 0) continue;
        scratch.clear();
        BeginSyncBatch(count, scratch);
        for (std::size_t i = 0; i < owners.size(); ++i) {
          if (owners[i] == m.actor) continue;
          // Each entry was encoded once above; a member's batch only copies the bytes it needs.
          scratch.insert(scratch.end(), syncEntries.begin() + syncOffsets[i],
                         syncEntries.begin() + syncOffsets[i + 1]);
        }
        SendEncoded(m.peer, Delivery::State);
      }
    }
    dirtyRooms.clear();
  }

  // A connection that never says hello would hold a slot for as long as it stays open. The sweep
  // runs about once a second, so the limit may be passed by that much.
  void SweepHellos(Clock::time_point now) {
    const auto limit = std::chrono::milliseconds(settings.helloTimeoutMs);
    for (std::size_t i = 0; i < peers.size(); ++i) {
      auto& p = peers[i];
      if (p.live && !p.greeted && !p.closing && now - p.connectedAt > limit)
        Refuse(static_cast<int>(i), "no hello in time");
    }
  }

  // Ends an interval: works out its rates, adds its counts to the totals and starts the next. With
  // 500 messages in over 10 seconds, the line says 50 in/s.
  void Stats(Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - statsStart).count();
    lastInPerSecond = seconds > 0 ? static_cast<double>(intervalIn) / seconds : 0;
    lastOutPerSecond = seconds > 0 ? static_cast<double>(intervalOut) / seconds : 0;
    totals.messagesIn += intervalIn;
    totals.messagesOut += intervalOut;
    intervalIn = intervalOut = 0;
    lastRelayP99 = relay.Percentile(0.99);
    lastRelayMax = relay.Max();
    relay.Reset();
    statsStart = now;
    // Taken after the values above are set, since Line prints only stored figures.
    const auto line = Line();
    spdlog::info("room: {}", line);
    if (settings.statsToStdout) {
      std::printf("stats %s\n", line.c_str());
      std::fflush(stdout);
    }
  }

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
    std::string line = buf;
    if (placement) {
      std::snprintf(buf, sizeof buf, " hand-overs %llu directory %s",
                    static_cast<unsigned long long>(handOvers),
                    placement->online() ? "online" : "OUT OF REACH: no new rooms");
      line += buf;
    }
    return extra ? line + " " + extra() : line;
  }
};

RoomCore::RoomCore(ServerSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}

RoomCore::~RoomCore() = default;

const ServerSettings& RoomCore::settings() const {
  return impl_->settings;
}

int RoomCore::Open(ServerTransport& transport, std::uint32_t handle, const PeerAddress& address) {
  // Both limits are judged before the newcomer is added, so it does not count against itself: with
  // maxPeers 100, the hundredth connection gets in and the next is refused.
  auto& impl = *impl_;
  // A transport may hold more connections than the server takes players.
  const bool full = impl.livePeers >= impl.settings.maxPeers;
  auto from = impl.peersByAddress.find(address.ipv4);
  const bool crowded =
      from != impl.peersByAddress.end() && from->second >= impl.settings.maxPeersPerAddress;
  // Even a refused connection gets a slot, because Refuse needs one to send the reason. The
  // transport must still call Closed for the returned id.
  const int id = impl.AddPeer(transport, handle, address);
  if (full) {
    impl.Refuse(id, "the server is full");
  } else if (crowded) {
    impl.Refuse(id, "too many connections from this address");
  }
  return id;
}

// `id` must come from Open and not have been closed since: it is used as an index unchecked.
// `received` is when the bytes arrived, used for the rate limit and the relay times.
void RoomCore::Receive(int id, std::span<const std::uint8_t> bytes,
                       RoomClock::time_point received) {
  impl_->OnReceive(id, bytes, received);
}

// A repeated or unknown id does nothing.
void RoomCore::Closed(int id) {
  auto& impl = *impl_;
  if (id < 0 || static_cast<std::size_t>(id) >= impl.peers.size() || !impl.peers[id].live) return;
  // The reason for the close is not passed in, so it is judged by the silence before it: with a
  // timeout of 10000 ms, 9000 ms or more count as a timeout.
  const auto silent = Clock::now() - impl.peers[id].lastHeard;
  if (silent >= std::chrono::milliseconds(impl.settings.timeoutMs) * 9 / 10) ++impl.totals.timeouts;
  impl.RemovePeer(id);
}

void RoomCore::Tick(RoomClock::time_point now) {
  auto& impl = *impl_;
  // Each call sends at most one slice. At 20 ticks a second a slice is due every 6250 µs, and each
  // room's turn comes every 50 ms.
  const auto slicePeriod =
      std::chrono::microseconds(1000000 / std::max(1, impl.settings.tickHz)) / kSyncSlices;
  if (now >= impl.nextSliceAt) {
    impl.FlushSync(impl.syncSlices[impl.nextSlice]);
    impl.nextSlice = (impl.nextSlice + 1) % kSyncSlices;
    // Adding to the due time, not to now, keeps the pace when a call comes a little late. After a
    // longer stall the schedule starts again from now, so the lost slices are not made up in a
    // burst.
    impl.nextSliceAt += slicePeriod;
    if (impl.nextSliceAt < now) impl.nextSliceAt = now;
  }
  if (now >= impl.nextHelloSweep) {
    impl.SweepHellos(now);
    impl.nextHelloSweep = now + std::chrono::seconds(1);
  }
  if (now >= impl.nextStats) {
    impl.Stats(now);
    impl.nextStats = now + std::chrono::seconds(impl.settings.statsSeconds);
  }
  if (auto* placement = impl.placement) {
    const auto& s = impl.settings;
    // New rooms are offered only while there is space for both another player and another room.
    placement->SetLoad(impl.livePeers, impl.livePeers < s.maxPeers && impl.liveRooms < s.maxRooms);
    placement->Service(now);
    if (placement->online() && !impl.heldJoins.empty()) {
      // The list is emptied before the loop because PlaceJoin may put a join back into it if the
      // directory is lost again; adding to a list being walked would break the loop.
      auto held = std::move(impl.heldJoins);
      impl.heldJoins.clear();
      for (auto& h : held) {
        auto& p = impl.peers[h.peer];
        // The player may have left, or the slot may belong to someone else by now.
        if (!p.live || p.serial != h.serial || p.closing || p.room != kNoRoom) continue;
        // PlaceJoin would drop the join as a second one if the mark were still set.
        p.placing = false;
        impl.PlaceJoin(h.peer, h.msg);
      }
    }
  }
}

// The placement is not owned and must stay alive while it is set; null means a server on its own.
void RoomCore::SetPlacement(RoomPlacement* placement) {
  impl_->placement = placement;
}

// When the next slice is due, for a caller that sleeps between ticks. Sweeps and statistics have
// no time of their own here and run in the first Tick after they fall due.
RoomClock::time_point RoomCore::nextDue() const {
  return impl_->nextSliceAt;
}

// Asks the transports to close; the peers and their rooms go only as Closed comes in for each.
void RoomCore::CloseAll() {
  for (auto& p : impl_->peers)
    if (p.live) p.transport->Close(p.handle);
}

std::size_t RoomCore::connections() const {
  return impl_->livePeers;
}

// The text is fetched anew for each line and put at its end after a space.
void RoomCore::SetStatsExtra(std::function<std::string()> extra) {
  impl_->extra = std::move(extra);
}

// Ends the running interval early, so the next regular line covers only the time since this call.
void RoomCore::LogStats(RoomClock::time_point now) {
  impl_->Stats(now);
}

// Adds the running interval to the message counts, so they are up to the moment; the relay times
// are those of the last finished interval.
ServerMetrics RoomCore::Metrics() const {
  auto m = impl_->totals;
  m.peers = impl_->livePeers;
  m.rooms = impl_->liveRooms;
  m.messagesIn += impl_->intervalIn;
  m.messagesOut += impl_->intervalOut;
  m.relayP99Us = impl_->lastRelayP99;
  m.relayMaxUs = impl_->lastRelayMax;
  return m;
}

std::string RoomCore::MetricsLine() const {
  return impl_->Line();
}

}  // namespace pa::room
