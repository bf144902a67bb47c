#pragma once
// The real-time room service as the game sees it: a connection under a game version and a
// player name, an automatic lobby, rooms joined or created by name, players with actor
// numbers, a master client, networked objects with owners, remote calls by method name,
// custom events and the synchronisation of position, facing and animation state.
//
// Everything answers later: callbacks, remote calls and object notifications run while the
// engine pumps the service (step 2 of a frame), on the main thread, in the order the server
// sent them. The one exception is a remote call to all players: it runs on the sender at
// once, before the call returns, so the sender's copy never lags its own decision.

#include <cassert>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pa {

struct NetVector2 {
  float x = 0, y = 0;
  friend bool operator==(const NetVector2&, const NetVector2&) = default;
};
struct NetVector3 {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const NetVector3&, const NetVector3&) = default;
};
struct NetQuaternion {
  float x = 0, y = 0, z = 0, w = 1;
  friend bool operator==(const NetQuaternion&, const NetQuaternion&) = default;
};

// One argument of a remote call or custom event. The alternatives are the wire's types, so a
// byte stays a byte and a short a short on the receiver.
using RoomValue = std::variant<bool, std::uint8_t, std::int16_t, std::int32_t, float, std::string,
                               NetVector2, NetVector3>;
using RoomValues = std::vector<RoomValue>;

struct RoomPlayer {
  int ActorNumber = 0;  // from 1 in join order, never reused within a room
  std::string NickName;
  std::string UserId;  // empty unless the room publishes user ids
  bool IsMasterClient = false;
  bool IsLocal = false;
};

struct RoomOptions {
  std::uint8_t MaxPlayers = 0;  // 0: the server's own cap
  bool PublishUserId = false;
};

enum class RpcTarget : std::uint8_t { All = 0, Others = 1, MasterClient = 2 };

enum class DisconnectCause : std::uint8_t {
  None = 0,
  ClientRequest = 1,
  ServerUnreachable = 2,  // the connection never came up
  Timeout = 3,            // the server went silent
  ServerClosed = 4,       // the server ended the connection
  Refused = 5,            // wrong protocol or bad hello
};

enum class JoinFailure : std::uint8_t {
  GameFull = 1,
  InvalidName = 2,
  TooManyRooms = 3,
  NotInLobby = 4,
};

struct RoomEvent {
  std::uint8_t Code = 0;
  int Sender = 0;  // actor number stamped by the server
  RoomValues Content;
};

// Position, facing (scale) and chosen integer animator parameters of a networked object.
struct SyncState {
  NetVector3 Position;
  NetVector3 Scale{1, 1, 1};
  std::vector<std::pair<std::string, std::int32_t>> Parameters;
  friend bool operator==(const SyncState&, const SyncState&) = default;
};

// A networked object as the room knows it. Owner 0 means the room owns it: it stays when
// its creator leaves and the master client speaks for it.
struct NetObject {
  int ViewId = 0;
  int Owner = 0;
  int Creator = 0;
  std::string Path;  // resource path of the template
  NetVector3 Position;
  NetQuaternion Rotation;
  std::uint8_t Group = 0;
  std::optional<SyncState> State;  // the latest state, for a player who joins later
};

// Connection, lobby and room notifications. Override what you need.
class RoomCallbacks {
 public:
  virtual ~RoomCallbacks() = default;
  virtual void OnConnectedToMaster() {}
  virtual void OnJoinedLobby() {}
  virtual void OnLeftLobby() {}
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRoomFailed(JoinFailure /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinRandomFailed(JoinFailure /*code*/, const std::string& /*message*/) {}
  virtual void OnLeftRoom() {}
  virtual void OnDisconnected(DisconnectCause /*cause*/) {}
  virtual void OnPlayerEnteredRoom(const RoomPlayer& /*player*/) {}
  virtual void OnPlayerLeftRoom(const RoomPlayer& /*player*/) {}
  virtual void OnMasterClientSwitched(const RoomPlayer& /*newMaster*/) {}
};

// What the networked-object layer (the network components) is told. Remote copies are
// created and destroyed through it; remote calls and states arrive for a view id.
class RoomObjectListener {
 public:
  virtual ~RoomObjectListener() = default;
  virtual void OnNetInstantiate(const NetObject& object) = 0;
  virtual void OnNetDestroy(int viewId) = 0;
  virtual void OnNetRpc(int viewId, const std::string& method, int sender,
                        const RoomValues& args) = 0;
  virtual void OnNetSync(int viewId, int sender, const SyncState& state) = 0;
};

class RoomClient {
 public:
  virtual ~RoomClient() = default;

  // Connection. The version separates players: clients of different versions never meet.
  virtual void SetPlayerName(std::string name) = 0;
  virtual const std::string& PlayerName() const = 0;
  virtual bool ConnectUsingSettings(std::string gameVersion) = 0;
  virtual void Disconnect() = 0;
  virtual void SetSendRate(int perSecond) = 0;
  virtual int SendRate() const = 0;
  virtual bool IsConnected() const = 0;
  virtual bool InLobby() const = 0;

  // Rooms.
  virtual bool JoinOrCreateRoom(const std::string& name, const RoomOptions& options) = 0;
  virtual bool LeaveRoom() = 0;
  virtual bool InRoom() const = 0;
  virtual const std::string& RoomName() const = 0;
  virtual int RoomMaxPlayers() const = 0;
  virtual int PlayerCount() const = 0;
  virtual std::vector<RoomPlayer> PlayerList() const = 0;  // by actor number
  virtual std::optional<RoomPlayer> FindPlayer(int actorNumber) const = 0;
  virtual std::optional<RoomPlayer> LocalPlayer() const = 0;
  virtual std::optional<RoomPlayer> MasterClient() const = 0;
  virtual bool IsMasterClient() const = 0;

  // Listeners; remove them before they go away. Adding or removing inside a callback is safe.
  virtual void AddCallbackTarget(RoomCallbacks* target) = 0;
  virtual void RemoveCallbackTarget(RoomCallbacks* target) = 0;
  virtual int AddEventHandler(std::function<void(const RoomEvent&)> handler) = 0;
  virtual void RemoveEventHandler(int id) = 0;
  virtual void SetObjectListener(RoomObjectListener* listener) = 0;

  // Custom events to the other players of the room.
  virtual bool RaiseEvent(std::uint8_t code, const RoomValues& content) = 0;

  // Networked objects. Instantiate announces an object whose local copy the caller creates
  // at once; it returns the new view id, or 0 outside a room. A room object is owned by the
  // room (owner 0).
  virtual int Instantiate(std::string_view path, const NetVector3& position,
                          const NetQuaternion& rotation, std::uint8_t group, bool roomObject) = 0;
  virtual void Destroy(int viewId) = 0;
  virtual std::optional<NetObject> FindObject(int viewId) const = 0;
  virtual void Rpc(int viewId, std::string_view method, RpcTarget target,
                   const RoomValues& args) = 0;
  virtual void RpcTo(int viewId, std::string_view method, int actorNumber,
                     const RoomValues& args) = 0;
  // Unreliable; only the latest state per object matters.
  virtual void Sync(int viewId, const SyncState& state) = 0;
};

inline RoomClient*& RoomSlot() {
  static RoomClient* room = nullptr;
  return room;
}
inline RoomClient& Room() {
  assert(RoomSlot() && "the room service was not set");
  return *RoomSlot();
}
inline void SetRoom(RoomClient* room) {
  RoomSlot() = room;
}
inline bool HasRoom() {
  return RoomSlot() != nullptr;
}

}  // namespace pa
