#pragma once
// The room service's wire format. Every datagram is one message: a version byte, a type byte
// and the type's fields in little-endian order. Strings and lists carry a length; decoders
// check every length against the hard caps below and against what is left of the datagram,
// and refuse trailing bytes, so a malformed datagram is dropped whole.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/room.h"

namespace pa::room {

inline constexpr std::uint8_t kProtocolVersion = 1;

// Over WebSocket every binary message is one message of this format, under a subprotocol
// named after the format's version: a client speaking another version is refused at the
// handshake.
inline constexpr const char* kWebSocketSubprotocol = "pandora-arena-room.1";

// ENet channels: room operations, objects and remote calls in order; states as they come.
inline constexpr std::uint8_t kReliableChannel = 0;
inline constexpr std::uint8_t kSyncChannel = 1;
inline constexpr std::size_t kChannelCount = 2;

// Hard caps of the format; servers configure tighter limits.
inline constexpr std::size_t kMaxString = 1024;
inline constexpr std::size_t kMaxValues = 64;
inline constexpr std::size_t kMaxParameters = 16;
inline constexpr std::size_t kMaxListEntries = 4096;

// View ids are handed out by each player inside its own range, so two players can create
// objects at the same moment without asking anybody.
inline constexpr int kViewIdsPerActor = 100000;
inline int ViewOwnerRange(int viewId) {
  return viewId / kViewIdsPerActor;
}

enum class MessageType : std::uint8_t {
  // client -> server
  Hello = 1,
  JoinOrCreate = 2,
  Leave = 3,
  Instantiate = 4,
  Destroy = 5,
  Rpc = 6,
  Event = 7,
  Sync = 8,
  Admit = 9,
  // server -> client
  Welcome = 64,
  LobbyJoined = 65,
  Joined = 66,
  JoinFailed = 67,
  Left = 68,
  PlayerEntered = 69,
  PlayerLeft = 70,
  MasterSwitched = 71,
  Instantiated = 72,
  Destroyed = 73,
  RpcRelay = 74,
  EventRelay = 75,
  SyncBatch = 76,
  Refused = 77,
  HandOver = 78,
};

struct WirePlayer {
  std::int32_t actor = 0;
  std::string name;
  std::string userId;
  friend bool operator==(const WirePlayer&, const WirePlayer&) = default;
};

struct HelloMsg {
  std::string gameVersion;
  std::string playerName;
};
struct JoinOrCreateMsg {
  std::string room;
  std::uint8_t maxPlayers = 0;
  bool publishUserId = false;
};
struct LeaveMsg {};
struct InstantiateMsg {
  std::int32_t viewId = 0;
  std::string path;
  NetVector3 position;
  NetQuaternion rotation;
  std::uint8_t group = 0;
  bool roomObject = false;
};
struct DestroyMsg {
  std::int32_t viewId = 0;
};
// target: an RpcTarget (0 all, 1 others, 2 master), or kTargetActor for the one player
// `actor`.
inline constexpr std::uint8_t kTargetActor = 3;
struct RpcMsg {
  std::int32_t viewId = 0;
  std::string method;
  std::uint8_t target = static_cast<std::uint8_t>(RpcTarget::Others);
  std::int32_t actor = 0;
  RoomValues args;
};
struct EventMsg {
  std::uint8_t code = 0;
  RoomValues content;
};
struct SyncMsg {
  std::int32_t viewId = 0;
  SyncState state;
};
// In a fleet, the ticket a player was handed for the room's owner, sent there after the hello
// in place of a join; answered like a join.
struct AdmitMsg {
  std::string ticket;
};

struct WelcomeMsg {
  std::string userId;
};
struct LobbyJoinedMsg {};
struct JoinedMsg {
  std::string room;
  std::uint8_t maxPlayers = 0;
  std::int32_t actor = 0;
  std::int32_t master = 0;
  std::vector<WirePlayer> players;  // including the joiner
};
struct JoinFailedMsg {
  std::uint8_t code = 0;
  std::string message;
};
struct LeftMsg {};
struct PlayerEnteredMsg {
  WirePlayer player;
};
struct PlayerLeftMsg {
  std::int32_t actor = 0;
};
struct MasterSwitchedMsg {
  std::int32_t actor = 0;
};
struct InstantiatedMsg {
  NetObject object;
};
struct DestroyedMsg {
  std::int32_t viewId = 0;
};
struct RpcRelayMsg {
  std::int32_t sender = 0;
  std::int32_t viewId = 0;
  std::string method;
  RoomValues args;
};
struct EventRelayMsg {
  std::int32_t sender = 0;
  std::uint8_t code = 0;
  RoomValues content;
};
struct SyncEntry {
  std::int32_t sender = 0;
  std::int32_t viewId = 0;
  SyncState state;
};
struct SyncBatchMsg {
  std::vector<SyncEntry> entries;
};
struct RefusedMsg {
  std::string reason;
};
// In a fleet, the answer to a join whose room lives on another process: the seat is reserved
// there, and the player takes the ticket to `address` (ADDR:PORT) within a few seconds.
struct HandOverMsg {
  std::string address;
  std::string ticket;
};

// A new message is a struct above, an alternative here, a MessageType, and one Fields template
// in protocol.cpp that both the encoder and the decoder use.
using Message =
    std::variant<HelloMsg, JoinOrCreateMsg, LeaveMsg, InstantiateMsg, DestroyMsg, RpcMsg, EventMsg,
                 SyncMsg, WelcomeMsg, LobbyJoinedMsg, JoinedMsg, JoinFailedMsg, LeftMsg,
                 PlayerEnteredMsg, PlayerLeftMsg, MasterSwitchedMsg, InstantiatedMsg, DestroyedMsg,
                 RpcRelayMsg, EventRelayMsg, SyncBatchMsg, RefusedMsg, AdmitMsg, HandOverMsg>;

// Appends the encoding of `message` to `out`.
void Encode(const Message& message, std::vector<std::uint8_t>& out);
std::vector<std::uint8_t> Encode(const Message& message);

// A sync batch assembled from entries encoded once, so a server can hand each peer of a room
// its own selection without encoding a state twice.
void EncodeSyncEntry(const SyncEntry& entry, std::vector<std::uint8_t>& out);
void BeginSyncBatch(std::uint16_t count, std::vector<std::uint8_t>& out);

// Why a datagram was refused; kept for the drop counters and the log.
enum class DecodeError : std::uint8_t {
  None = 0,
  Empty,
  WrongVersion,
  UnknownType,
  Truncated,
  TooLong,
  BadValue,
  TrailingBytes,
};
const char* DecodeErrorName(DecodeError error);

struct Decoded {
  std::optional<Message> message;
  DecodeError error = DecodeError::None;
};
Decoded Decode(std::span<const std::uint8_t> bytes);

}  // namespace pa::room
