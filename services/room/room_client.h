#pragma once
// The room client behind pa::RoomClient, over any link to a server. It never blocks: Pump()
// services the link once per frame and runs every callback there, in the order the server
// sent. A server of a fleet may answer a join by handing the player to the process that owns
// the room; the client follows without a word to the game, which sees its join answered.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/room.h"
#include "services/room/client_link.h"
#include "services/room/room_address.h"

namespace pa::room {

struct ClientSettings {
  std::string host = "127.0.0.1";
  std::uint16_t port = 5055;
  std::uint32_t timeoutMs = 10000;  // a silent server counts as gone after this
  // More servers of the same fleet, tried in turn when one cannot be reached or refuses.
  std::vector<RoomAddress> alternates = {};
  // How long a connection may take to come up; 0: timeoutMs.
  std::uint32_t connectTimeoutMs = 0;
};

class LinkRoomClient : public RoomClient {
 public:
  // `alternates`: more servers of the link's fleet, tried in turn after it (the link makes
  // links to them).
  explicit LinkRoomClient(std::unique_ptr<ClientLink> link,
                          std::vector<RoomAddress> alternates = {});
  ~LinkRoomClient() override;
  LinkRoomClient(const LinkRoomClient&) = delete;
  LinkRoomClient& operator=(const LinkRoomClient&) = delete;

  // Services the connection and delivers what arrived; the engine calls it in step 2.
  void Pump();

  void SetPlayerName(std::string name) override;
  const std::string& playerName() const override;
  bool ConnectUsingSettings(std::string gameVersion) override;
  void Disconnect() override;
  void SetSendRate(int perSecond) override;
  int sendRate() const override;
  bool isConnected() const override;
  bool inLobby() const override;

  bool JoinOrCreateRoom(const std::string& name, const RoomOptions& options) override;
  bool LeaveRoom() override;
  bool inRoom() const override;
  const std::string& roomName() const override;
  int roomMaxPlayers() const override;
  int playerCount() const override;
  std::vector<RoomPlayer> playerList() const override;
  std::optional<RoomPlayer> FindPlayer(int actorNumber) const override;
  std::optional<RoomPlayer> localPlayer() const override;
  std::optional<RoomPlayer> masterClient() const override;
  bool isMasterClient() const override;

  void AddCallbackTarget(RoomCallbacks* target) override;
  void RemoveCallbackTarget(RoomCallbacks* target) override;
  int AddEventHandler(std::function<void(const RoomEvent&)> handler) override;
  void RemoveEventHandler(int id) override;
  void SetObjectListener(RoomObjectListener* listener) override;

  bool RaiseEvent(std::uint8_t code, const RoomValues& content) override;

  int Instantiate(std::string_view path, const NetVector3& position, const NetQuaternion& rotation,
                  std::uint8_t group, bool roomObject) override;
  void Destroy(int viewId) override;
  std::optional<NetObject> FindObject(int viewId) const override;
  void Rpc(int viewId, std::string_view method, RpcTarget target, const RoomValues& args) override;
  void RpcTo(int viewId, std::string_view method, int actorNumber, const RoomValues& args) override;
  void Sync(int viewId, const SyncState& state) override;

  // The user id the server gave this connection.
  const std::string& UserId() const;
  // Raw bytes to the server, for tests of a server under malformed input.
  void SendRawForTest(const std::uint8_t* data, std::size_t size, bool reliable);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The native game's client: the room protocol over ENet (UDP) to `settings`.
class EnetRoomClient final : public LinkRoomClient {
 public:
  explicit EnetRoomClient(ClientSettings settings);
};

// The link under EnetRoomClient, for a client that picks its transport.
std::unique_ptr<ClientLink> MakeEnetClientLink(ClientSettings settings);
// The room protocol over WebSocket (ws://host:port/, the room subprotocol), as a browser
// speaks it: for native tools, load generators and tests of the server's WebSocket side.
// `origin` is the page's origin a browser would name; empty names none.
std::unique_ptr<ClientLink> MakeWsClientLink(ClientSettings settings, std::string origin = {});
// In a page: the browser's own WebSocket to `url` (ws:// or wss://, a path allowed), under the
// room subprotocol. Built into the web build only.
std::unique_ptr<ClientLink> MakeBrowserWsLink(std::string url);

}  // namespace pa::room
