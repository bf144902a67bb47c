/*
 * Splits a room connection into two halves that do not trigger each other. What the game calls is
 * written down and answered from public fields, while the methods for the server's side change
 * those fields and then call the registered targets at once, within the same call. A join
 * therefore leads nowhere until the test calls EnterRoom, and a disconnect takes effect only with
 * GoDown. The usual order is ReachLobby, EnterRoom, GoDown.
 */
#pragma once

// A room service in memory: a test sets what the server would answer (lobby, room, players)
// and reads what the game asked for (joins, remote calls, instantiations, disconnects).

#include <optional>
#include <string>
#include <vector>

#include "platform/room.h"

class FakeRoom final : public pa::RoomClient {
  using RoomCallbacks = pa::RoomCallbacks;

 public:
  struct Join {
    std::string name;
    pa::RoomOptions options;
  };
  struct Call {
    int viewId;
    std::string method;
    std::optional<pa::RpcTarget> target;  // none: to `actor`
    int actor;
    pa::RoomValues args;
  };

  std::vector<Join> joins;
  std::vector<Call> calls;
  std::vector<std::string> instantiated;
  // Not owned: a target has to be removed before its object goes away, or the next Tell calls into
  // freed memory.
  std::vector<RoomCallbacks*> targets;
  std::vector<pa::RoomPlayer> players;  // the room's players, local one included
  int localActor = 1;
  // Equal to localActor by default, so the local player is the master once in a room; a test
  // changes one of them to play as a guest.
  int masterActor = 1;
  bool connected = false;
  bool lobby = false;
  bool joined = false;
  int connects = 0;
  int disconnects = 0;
  int nextView = 1000;
  std::string version;
  std::string joinedRoom;

  // ---- what the server would do ----
  template <class F>
  void Tell(F f) {
    // A callback may add or remove targets, which would upset a loop over the list itself. Targets
    // added meanwhile are not told; removed ones still are.
    const auto copy = targets;
    for (auto* t : copy)
      f(*t);
  }
  void ReachLobby() {
    // Both flags are set before the first callback, so a target that asks during
    // OnConnectedToMaster already finds itself in the lobby.
    connected = lobby = true;
    Tell([](RoomCallbacks& t) { t.OnConnectedToMaster(); });
    Tell([](RoomCallbacks& t) { t.OnJoinedLobby(); });
  }
  void EnterRoom(std::vector<pa::RoomPlayer> list) {
    players = std::move(list);
    joined = true;
    lobby = false;
    // The name comes from the latest join the game asked for; entering without one gives an empty
    // name.
    joinedRoom = joins.empty() ? "" : joins.back().name;
    Tell([](RoomCallbacks& t) { t.OnJoinedRoom(); });
  }
  void FailJoin(pa::JoinFailure code = pa::JoinFailure::GameFull) {
    // Leaves all flags alone, so the game is still in the lobby and can ask for another room.
    Tell([code](RoomCallbacks& t) { t.OnJoinRoomFailed(code, "refused"); });
  }
  void GoDown(pa::DisconnectCause cause = pa::DisconnectCause::ClientRequest) {
    connected = lobby = joined = false;
    // Cleared before the callbacks, so a target asking during OnDisconnected finds no players.
    players.clear();
    Tell([cause](RoomCallbacks& t) { t.OnDisconnected(cause); });
  }
  static pa::RoomPlayer Player(int actor, std::string name, bool local = false) {
    pa::RoomPlayer p;
    p.actorNumber = actor;
    p.nickName = std::move(name);
    p.isLocal = local;
    return p;
  }
  std::vector<Call> CallsOf(const std::string& method) const {
    std::vector<Call> out;
    for (const auto& c : calls)
      if (c.method == method) out.push_back(c);
    return out;
  }

  // ---- RoomClient ----
  void SetPlayerName(std::string name) override { playerName_ = std::move(name); }
  const std::string& playerName() const override { return playerName_; }
  bool ConnectUsingSettings(std::string gameVersion) override {
    version = std::move(gameVersion);
    ++connects;
    return true;
  }
  // Only counted. The state stays connected, which lets a test look at the moment between the
  // request and the loss.
  void Disconnect() override { ++disconnects; }
  void SetSendRate(int perSecond) override { sendRate_ = perSecond; }
  int sendRate() const override { return sendRate_; }
  bool isConnected() const override { return connected; }
  bool inLobby() const override { return lobby; }
  bool JoinOrCreateRoom(const std::string& name, const pa::RoomOptions& options) override {
    joins.push_back({name, options});
    return true;
  }
  bool LeaveRoom() override { return joined; }
  bool inRoom() const override { return joined; }
  const std::string& roomName() const override { return joinedRoom; }
  int roomMaxPlayers() const override { return 4; }
  int playerCount() const override { return static_cast<int>(players.size()); }
  std::vector<pa::RoomPlayer> playerList() const override { return players; }
  std::optional<pa::RoomPlayer> FindPlayer(int actor) const override {
    for (const auto& p : players)
      if (p.actorNumber == actor) return p;
    return std::nullopt;
  }
  std::optional<pa::RoomPlayer> localPlayer() const override {
    // Gives nothing outside a room, even when a test has already filled the player list.
    return joined ? FindPlayer(localActor) : std::nullopt;
  }
  std::optional<pa::RoomPlayer> masterClient() const override { return FindPlayer(masterActor); }
  bool isMasterClient() const override { return joined && masterActor == localActor; }
  void AddCallbackTarget(RoomCallbacks* t) override { targets.push_back(t); }
  void RemoveCallbackTarget(RoomCallbacks* t) override { std::erase(targets, t); }
  // The handler is dropped and will not be called; the number returned merely differs each time.
  int AddEventHandler(std::function<void(const pa::RoomEvent&)>) override { return ++events; }
  void RemoveEventHandler(int) override {}
  void SetObjectListener(pa::RoomObjectListener*) override {}
  bool RaiseEvent(std::uint8_t, const pa::RoomValues&) override { return joined; }
  int Instantiate(std::string_view path, const pa::NetVector3&, const pa::NetQuaternion&,
                  std::uint8_t, bool) override {
    // 0 means not created, and the path is then not recorded. In a room the first id is 1001.
    if (!joined) return 0;
    instantiated.emplace_back(path);
    return ++nextView;
  }
  void Destroy(int) override {}
  std::optional<pa::NetObject> FindObject(int) const override { return std::nullopt; }
  void Rpc(int viewId, std::string_view method, pa::RpcTarget target,
           const pa::RoomValues& args) override {
    // The 0 only fills the actor field; a call with a target set is not addressed to a single
    // actor.
    calls.push_back({viewId, std::string(method), target, 0, args});
  }
  void RpcTo(int viewId, std::string_view method, int actor, const pa::RoomValues& args) override {
    calls.push_back({viewId, std::string(method), std::nullopt, actor, args});
  }
  void Sync(int, const pa::SyncState&) override {}

 private:
  std::string playerName_;
  int sendRate_ = 0;
  int events = 0;
};
