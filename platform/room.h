#pragma once
// The real-time room service as the game sees it: a connection under a game version and a
// player name, an automatic lobby, rooms joined or created by name, players with actor
// numbers, a master client, networked objects with owners, remote calls by method name,
// custom events and the synchronisation of position, facing and animation state.
//
// Everything answers later: callbacks, remote calls and object notifications run while the
// engine pumps the service (step 2 of a frame), on the main thread, in the order the server
// sent them. The one exception is a remote call to all players through a NetworkView: it runs
// on the sender at once, before the call returns, so the sender's copy never lags its own
// decision.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/services.h"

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
  int actorNumber = 0;  // from 1 in join order, never reused within a room
  std::string nickName;
  std::string userId;  // empty unless the room publishes user ids
  bool isMasterClient = false;
  bool isLocal = false;
};

struct RoomOptions {
  std::uint8_t maxPlayers = 0;  // 0: the server's own cap
  bool publishUserId = false;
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
  std::uint8_t code = 0;
  int sender = 0;  // actor number stamped by the server
  RoomValues content;
};

// Position, facing (scale) and chosen integer animator parameters of a networked object.
struct SyncState {
  NetVector3 position;
  NetVector3 scale{1, 1, 1};
  std::vector<std::pair<std::string, std::int32_t>> parameters;
  friend bool operator==(const SyncState&, const SyncState&) = default;
};

// A networked object as the room knows it. Owner 0 means the room owns it: it stays when
// its creator leaves and the master client speaks for it.
struct NetObject {
  int viewId = 0;
  int owner = 0;
  int creator = 0;
  std::string path;  // resource path of the template
  NetVector3 position;
  NetQuaternion rotation;
  std::uint8_t group = 0;
  std::optional<SyncState> state;  // the latest state, for a player who joins later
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
  virtual const std::string& playerName() const = 0;
  virtual bool ConnectUsingSettings(std::string gameVersion) = 0;
  virtual void Disconnect() = 0;
  virtual void SetSendRate(int perSecond) = 0;
  virtual int sendRate() const = 0;
  virtual bool isConnected() const = 0;
  virtual bool inLobby() const = 0;

  // Rooms.
  virtual bool JoinOrCreateRoom(const std::string& name, const RoomOptions& options) = 0;
  virtual bool LeaveRoom() = 0;
  virtual bool inRoom() const = 0;
  virtual const std::string& roomName() const = 0;
  virtual int roomMaxPlayers() const = 0;
  virtual int playerCount() const = 0;
  virtual std::vector<RoomPlayer> playerList() const = 0;  // by actor number
  virtual std::optional<RoomPlayer> FindPlayer(int actorNumber) const = 0;
  virtual std::optional<RoomPlayer> localPlayer() const = 0;
  virtual std::optional<RoomPlayer> masterClient() const = 0;
  virtual bool isMasterClient() const = 0;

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
  // Sends a remote call; the server relays it to its targets. The sender's own copy of a
  // call to all is run by its NetworkView, not here.
  virtual void Rpc(int viewId, std::string_view method, RpcTarget target,
                   const RoomValues& args) = 0;
  virtual void RpcTo(int viewId, std::string_view method, int actorNumber,
                     const RoomValues& args) = 0;
  // Unreliable; only the latest state per object matters.
  virtual void Sync(int viewId, const SyncState& state) = 0;
};

// ---- networked objects in the scene ----

// Who sent a remote call: the actor number the server stamped on it.
struct RpcInfo {
  int sender = 0;
};
using RpcHandler = std::function<void(const RoomValues& args, const RpcInfo& info)>;

// The argument at `index` when it is there and of type T; a call from an older or broken
// client then reads as missing instead of throwing inside the frame.
template <class T>
std::optional<T> RoomArg(const RoomValues& args, std::size_t index) {
  if (index >= args.size()) return std::nullopt;
  if (const T* v = std::get_if<T>(&args[index])) return *v;
  return std::nullopt;
}

// The room's component on a networked object: its view id, its owner, and remote calls by
// method name to the copies of this object on the other clients. Put it first on a template
// so that every later component sees its identity from its own Awake on.
class NetworkView : public Component {
 public:
  NetworkView();
  ~NetworkView() override;

  int viewID() const { return viewId_; }
  // The actor number of the owning player; 0 for an object owned by the room.
  int ownerActorNr() const { return owner_; }
  int creatorActorNr() const { return creator_; }
  bool isRoomObject() const { return viewId_ != 0 && owner_ == 0; }
  // The owner's copy; for a room object, the master client's copy.
  bool isMine() const;
  std::optional<RoomPlayer> owner() const;

  // Handlers run on this copy when a remote call of that name arrives; `component` is the
  // registering component, whose handlers stop when it is destroyed.
  void RegisterRPC(Component* component, std::string method, RpcHandler handler);
  void RPC(std::string_view method, RpcTarget target, const RoomValues& args = {});
  void RPC(std::string_view method, const RoomPlayer& target, const RoomValues& args = {});

  void OnDestroy() override;

 private:
  // The room layer delivers calls and sets identities through NetworkViewAccess
  // (platform/access/).
  friend struct NetworkViewAccess;
  // Runs the handlers of `method`; false when none is registered.
  bool Dispatch(const std::string& method, const RoomValues& args, const RpcInfo& info);
  struct Registered {
    Handle<Component> component;
    std::string method;
    RpcHandler handler;
  };
  int viewId_ = 0;
  int owner_ = 0;
  int creator_ = 0;
  std::vector<Registered> handlers_;
};

// Carries position, facing (scale) and chosen integer animator parameters from the owner's
// copy to the remote copies, at the room's send rate. Remote copies glide to the position
// and take the parameters at once, so they play the same clips and fire the same clip events.
class NetworkSync : public Component {
 public:
  std::vector<std::string> parameters{"state"};
  bool synchronizePosition = true;
  bool synchronizeScale = true;
  float smoothing = 15;        // per second: how quickly a remote copy closes the gap
  float teleportDistance = 3;  // world units: beyond this a remote copy jumps

  void Update() override;
  // A state from the owner; the room layer calls it on remote copies.
  void Apply(const SyncState& state);

 private:
  bool hasTarget_ = false;
  Vector3 target_;
};

// Instantiates the template at `path` here and, through the room, on every other client; the
// copies belong to the local player and go when the player leaves. Null outside a room or
// when the template does not exist.
GameObject* NetworkInstantiate(std::string_view path, Vector3 position, Quaternion rotation,
                               std::uint8_t group = 0);
// The same for an object owned by the room: it stays when its creator leaves. Only the master
// client may create one.
GameObject* NetworkInstantiateRoomObject(std::string_view path, Vector3 position,
                                         Quaternion rotation);
// Destroys a networked object here and on every client; only its owner (for a room object,
// the master client) may.
void NetworkDestroy(GameObject* object);

}  // namespace pa
