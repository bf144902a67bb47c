#include "services/room/room_client.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "services/room/protocol.h"
#include "services/room/sync_schedule.h"

namespace pa::room {
namespace {

using Clock = std::chrono::steady_clock;

enum class Link { Down, Connecting, Greeting, Up, Closing };

}  // namespace

struct LinkRoomClient::Impl final : ClientLink::Events {
  std::unique_ptr<ClientLink> transport;
  bool open = false;  // the transport is connecting or connected
  Link link = Link::Down;
  DisconnectCause closeCause = DisconnectCause::None;
  Clock::time_point closeDeadline;

  std::string playerName;
  std::string gameVersion;
  std::string userId;
  SyncSchedule syncSchedule;

  bool inLobby = false;
  bool joining = false;
  bool inRoom = false;
  bool leaving = false;  // a leave is on its way; a second one would leave the next room
  std::string roomName;
  int maxPlayers = 0;
  int actor = 0;
  int master = 0;
  std::vector<WirePlayer> players;  // by actor number
  std::map<int, NetObject> objects;
  std::map<int, SyncState> pendingSync;
  int nextView = 0;

  std::vector<RoomCallbacks*> targets;
  std::vector<std::pair<int, std::function<void(const RoomEvent&)>>> eventHandlers;
  int nextHandler = 1;
  RoomObjectListener* listener = nullptr;
  // Results decided inside a call are told in the next pump, never inside the call.
  std::vector<std::function<void()>> deferred;

  std::vector<std::uint8_t> scratch;

  explicit Impl(std::unique_ptr<ClientLink> t) : transport(std::move(t)) {}

  ~Impl() { Close(); }

  void Close() {
    if (open) transport->Reset();
    open = false;
  }

  // ---- callbacks ----

  template <typename F>
  void Tell(F&& f) {
    // Targets may add or remove targets while they are told.
    const auto snapshot = targets;
    for (auto* t : snapshot)
      if (std::find(targets.begin(), targets.end(), t) != targets.end()) f(*t);
  }

  RoomPlayer ToPlayer(const WirePlayer& w) const {
    return RoomPlayer{w.actor, w.name, w.userId, w.actor == master, w.actor == actor};
  }

  // ---- sending ----

  bool Send(const Message& message, bool reliable) {
    if (link != Link::Up || !open) return false;
    scratch.clear();
    Encode(message, scratch);
    return transport->Send(scratch, reliable ? Delivery::Reliable : Delivery::State);
  }

  bool Controls(const NetObject& o) const {
    return o.owner == actor || (o.owner == 0 && master == actor);
  }

  // ---- room bookkeeping ----

  void DropObjects() {
    auto gone = std::move(objects);
    objects.clear();
    pendingSync.clear();
    if (listener)
      for (const auto& [viewId, o] : gone)
        listener->OnNetDestroy(viewId);
  }

  void ClearRoom() {
    DropObjects();
    inRoom = false;
    joining = false;
    leaving = false;
    roomName.clear();
    players.clear();
    actor = master = 0;
    maxPlayers = 0;
  }

  void WentDown(DisconnectCause cause) {
    const bool wasInRoom = inRoom;
    ClearRoom();
    const bool wasInLobby = inLobby;
    inLobby = false;
    link = Link::Down;
    Close();
    if (wasInRoom) Tell([](RoomCallbacks& t) { t.OnLeftRoom(); });
    if (wasInLobby) Tell([](RoomCallbacks& t) { t.OnLeftLobby(); });
    spdlog::info("room: disconnected ({})", static_cast<int>(cause));
    Tell([cause](RoomCallbacks& t) { t.OnDisconnected(cause); });
  }

  // ---- receiving ----

  void On(const WelcomeMsg& m) {
    userId = m.userId;
    link = Link::Up;
    Tell([](RoomCallbacks& t) { t.OnConnectedToMaster(); });
  }
  void On(const LobbyJoinedMsg&) {
    inLobby = true;
    Tell([](RoomCallbacks& t) { t.OnJoinedLobby(); });
  }
  void On(const JoinedMsg& m) {
    joining = false;
    inRoom = true;
    roomName = m.room;
    maxPlayers = m.maxPlayers;
    actor = m.actor;
    master = m.master;
    players = m.players;
    std::sort(players.begin(), players.end(),
              [](const WirePlayer& a, const WirePlayer& b) { return a.actor < b.actor; });
    nextView = 0;
    if (inLobby) {
      inLobby = false;
      Tell([](RoomCallbacks& t) { t.OnLeftLobby(); });
    }
    Tell([](RoomCallbacks& t) { t.OnJoinedRoom(); });
  }
  void On(const JoinFailedMsg& m) {
    joining = false;
    spdlog::info("room: join failed: {}", m.message);
    const auto code = static_cast<JoinFailure>(m.code);
    Tell([&](RoomCallbacks& t) { t.OnJoinRoomFailed(code, m.message); });
  }
  void On(const LeftMsg&) {
    ClearRoom();
    Tell([](RoomCallbacks& t) { t.OnLeftRoom(); });
  }
  void On(const PlayerEnteredMsg& m) {
    auto at = std::lower_bound(players.begin(), players.end(), m.player.actor,
                               [](const WirePlayer& p, int a) { return p.actor < a; });
    players.insert(at, m.player);
    const auto player = ToPlayer(m.player);
    Tell([&](RoomCallbacks& t) { t.OnPlayerEnteredRoom(player); });
  }
  void On(const PlayerLeftMsg& m) {
    auto it = std::find_if(players.begin(), players.end(),
                           [&m](const WirePlayer& p) { return p.actor == m.actor; });
    if (it == players.end()) return;
    auto player = ToPlayer(*it);
    player.isMasterClient = false;
    players.erase(it);
    Tell([&](RoomCallbacks& t) { t.OnPlayerLeftRoom(player); });
  }
  void On(const MasterSwitchedMsg& m) {
    master = m.actor;
    auto it = std::find_if(players.begin(), players.end(),
                           [&m](const WirePlayer& p) { return p.actor == m.actor; });
    if (it == players.end()) return;
    const auto player = ToPlayer(*it);
    Tell([&](RoomCallbacks& t) { t.OnMasterClientSwitched(player); });
  }
  void On(const InstantiatedMsg& m) {
    if (!inRoom) return;
    objects[m.object.viewId] = m.object;
    if (listener) listener->OnNetInstantiate(m.object);
  }
  void On(const DestroyedMsg& m) {
    if (objects.erase(m.viewId) == 0) return;
    pendingSync.erase(m.viewId);
    if (listener) listener->OnNetDestroy(m.viewId);
  }
  void On(const RpcRelayMsg& m) {
    if (inRoom && listener) listener->OnNetRpc(m.viewId, m.method, m.sender, m.args);
  }
  void On(const EventRelayMsg& m) {
    if (!inRoom) return;
    const RoomEvent event{m.code, m.sender, m.content};
    const auto snapshot = eventHandlers;
    for (const auto& [id, handler] : snapshot)
      handler(event);
  }
  void On(const SyncBatchMsg& m) {
    if (!inRoom) return;
    for (const auto& e : m.entries) {
      auto it = objects.find(e.viewId);
      if (it == objects.end()) continue;
      it->second.state = e.state;
      if (listener) listener->OnNetSync(e.viewId, e.sender, e.state);
    }
  }
  void On(const RefusedMsg& m) {
    spdlog::warn("room: the server refused this client: {}", m.reason);
    closeCause = DisconnectCause::Refused;
  }
  template <typename T>
  void On(const T&) {
    spdlog::debug("room: ignored a client's message from the server");
  }

  // ---- the link ----

  void OnLinkUp() override {
    link = Link::Greeting;
    scratch.clear();
    Encode(HelloMsg{gameVersion, playerName}, scratch);
    transport->Send(scratch, Delivery::Reliable);
  }

  void OnLinkMessage(std::span<const std::uint8_t> bytes) override {
    auto decoded = Decode(bytes);
    if (!decoded.message) {
      spdlog::warn("room: dropped a malformed message from the server: {}",
                   DecodeErrorName(decoded.error));
      return;
    }
    std::visit([this](const auto& m) { On(m); }, *decoded.message);
  }

  void SendPendingSync(Clock::time_point now) {
    if (pendingSync.empty() || !syncSchedule.Due(now)) return;
    for (auto& [viewId, state] : pendingSync)
      Send(SyncMsg{viewId, std::move(state)}, false);
    pendingSync.clear();
    syncSchedule.Sent(now);
  }

  void OnLinkDown(LinkEnd end) override {
    open = false;
    DisconnectCause cause = closeCause;
    if (cause == DisconnectCause::None)
      cause = link == Link::Connecting || end == LinkEnd::Unreachable
                  ? DisconnectCause::ServerUnreachable
              : end == LinkEnd::Timeout ? DisconnectCause::Timeout
                                        : DisconnectCause::ServerClosed;
    if (link == Link::Closing) cause = DisconnectCause::ClientRequest;
    WentDown(cause);
  }

  void Pump() {
    auto queued = std::move(deferred);
    deferred.clear();
    for (auto& f : queued)
      f();
    if (!open) return;
    transport->Poll(*this);
    if (!open) return;
    const auto now = Clock::now();
    if (link == Link::Closing && now >= closeDeadline) {
      // The server did not acknowledge the goodbye; do not keep the player waiting.
      WentDown(DisconnectCause::ClientRequest);
      return;
    }
    SendPendingSync(now);
    transport->Flush();
  }
};

LinkRoomClient::LinkRoomClient(std::unique_ptr<ClientLink> link)
    : impl_(std::make_unique<Impl>(std::move(link))) {}

LinkRoomClient::~LinkRoomClient() = default;

void LinkRoomClient::Pump() {
  impl_->Pump();
}

void LinkRoomClient::SetPlayerName(std::string name) {
  impl_->playerName = std::move(name);
}
const std::string& LinkRoomClient::playerName() const {
  return impl_->playerName;
}

bool LinkRoomClient::ConnectUsingSettings(std::string gameVersion) {
  auto& d = *impl_;
  if (d.link != Link::Down) return false;
  d.gameVersion = std::move(gameVersion);
  d.closeCause = DisconnectCause::None;
  std::string why;
  if (!d.transport->Open(&why)) {
    spdlog::warn("room: cannot connect to {}: {}", d.transport->describe(), why);
    d.deferred.push_back([&d] {
      d.Tell([](RoomCallbacks& t) { t.OnDisconnected(DisconnectCause::ServerUnreachable); });
    });
    return false;
  }
  d.open = true;
  d.link = Link::Connecting;
  return true;
}

void LinkRoomClient::Disconnect() {
  auto& d = *impl_;
  if (d.link == Link::Down || d.link == Link::Closing) return;
  if (d.link == Link::Connecting || !d.open) {
    d.Close();
    d.link = Link::Closing;
    d.closeDeadline = Clock::now();
    d.deferred.push_back([&d] { d.WentDown(DisconnectCause::ClientRequest); });
    return;
  }
  d.transport->Close();
  d.link = Link::Closing;
  d.closeDeadline = Clock::now() + std::chrono::milliseconds(1000);
}

void LinkRoomClient::SetSendRate(int perSecond) {
  impl_->syncSchedule.SetRate(perSecond);
}
int LinkRoomClient::sendRate() const {
  return impl_->syncSchedule.rate();
}
bool LinkRoomClient::isConnected() const {
  return impl_->link == Link::Up;
}
bool LinkRoomClient::inLobby() const {
  return impl_->inLobby;
}

bool LinkRoomClient::JoinOrCreateRoom(const std::string& name, const RoomOptions& options) {
  auto& d = *impl_;
  if (d.link != Link::Up || !d.inLobby || d.joining || d.inRoom) return false;
  if (!d.Send(JoinOrCreateMsg{name, options.maxPlayers, options.publishUserId}, true)) return false;
  d.joining = true;
  return true;
}

bool LinkRoomClient::LeaveRoom() {
  auto& d = *impl_;
  if (!d.inRoom || d.leaving) return false;
  d.leaving = d.Send(LeaveMsg{}, true);
  return d.leaving;
}

bool LinkRoomClient::inRoom() const {
  return impl_->inRoom;
}
const std::string& LinkRoomClient::roomName() const {
  return impl_->roomName;
}
int LinkRoomClient::roomMaxPlayers() const {
  return impl_->maxPlayers;
}
int LinkRoomClient::playerCount() const {
  return static_cast<int>(impl_->players.size());
}

std::vector<RoomPlayer> LinkRoomClient::playerList() const {
  std::vector<RoomPlayer> list;
  for (const auto& p : impl_->players)
    list.push_back(impl_->ToPlayer(p));
  return list;
}

std::optional<RoomPlayer> LinkRoomClient::FindPlayer(int actorNumber) const {
  for (const auto& p : impl_->players)
    if (p.actor == actorNumber) return impl_->ToPlayer(p);
  return std::nullopt;
}

std::optional<RoomPlayer> LinkRoomClient::localPlayer() const {
  if (!impl_->inRoom) return std::nullopt;
  return FindPlayer(impl_->actor);
}

std::optional<RoomPlayer> LinkRoomClient::masterClient() const {
  if (!impl_->inRoom) return std::nullopt;
  return FindPlayer(impl_->master);
}

bool LinkRoomClient::isMasterClient() const {
  return impl_->inRoom && impl_->actor == impl_->master;
}

void LinkRoomClient::AddCallbackTarget(RoomCallbacks* target) {
  auto& t = impl_->targets;
  if (std::find(t.begin(), t.end(), target) == t.end()) t.push_back(target);
}

void LinkRoomClient::RemoveCallbackTarget(RoomCallbacks* target) {
  std::erase(impl_->targets, target);
}

int LinkRoomClient::AddEventHandler(std::function<void(const RoomEvent&)> handler) {
  const int id = impl_->nextHandler++;
  impl_->eventHandlers.emplace_back(id, std::move(handler));
  return id;
}

void LinkRoomClient::RemoveEventHandler(int id) {
  std::erase_if(impl_->eventHandlers, [id](const auto& h) { return h.first == id; });
}

void LinkRoomClient::SetObjectListener(RoomObjectListener* listener) {
  impl_->listener = listener;
}

bool LinkRoomClient::RaiseEvent(std::uint8_t code, const RoomValues& content) {
  if (!impl_->inRoom) return false;
  return impl_->Send(EventMsg{code, content}, true);
}

int LinkRoomClient::Instantiate(std::string_view path, const NetVector3& position,
                                const NetQuaternion& rotation, std::uint8_t group,
                                bool roomObject) {
  auto& d = *impl_;
  if (!d.inRoom || d.nextView + 1 >= kViewIdsPerActor) return 0;
  if (roomObject && d.master != d.actor) {
    spdlog::warn("room: only the master client creates room objects ({})", path);
    return 0;
  }
  const int viewId = d.actor * kViewIdsPerActor + (++d.nextView);
  NetObject o;
  o.viewId = viewId;
  o.owner = roomObject ? 0 : d.actor;
  o.creator = d.actor;
  o.path = std::string(path);
  o.position = position;
  o.rotation = rotation;
  o.group = group;
  d.objects[viewId] = o;
  d.Send(InstantiateMsg{viewId, o.path, position, rotation, group, roomObject}, true);
  return viewId;
}

void LinkRoomClient::Destroy(int viewId) {
  auto& d = *impl_;
  auto it = d.objects.find(viewId);
  if (it == d.objects.end() || !d.Controls(it->second)) return;
  d.objects.erase(it);
  d.pendingSync.erase(viewId);
  d.Send(DestroyMsg{viewId}, true);
}

std::optional<NetObject> LinkRoomClient::FindObject(int viewId) const {
  auto it = impl_->objects.find(viewId);
  if (it == impl_->objects.end()) return std::nullopt;
  return it->second;
}

void LinkRoomClient::Rpc(int viewId, std::string_view method, RpcTarget target,
                         const RoomValues& args) {
  auto& d = *impl_;
  if (!d.inRoom) return;
  d.Send(RpcMsg{viewId, std::string(method), static_cast<std::uint8_t>(target), 0, args}, true);
}

void LinkRoomClient::RpcTo(int viewId, std::string_view method, int actorNumber,
                           const RoomValues& args) {
  auto& d = *impl_;
  if (!d.inRoom) return;
  d.Send(RpcMsg{viewId, std::string(method), kTargetActor, actorNumber, args}, true);
}

void LinkRoomClient::Sync(int viewId, const SyncState& state) {
  auto& d = *impl_;
  auto it = d.objects.find(viewId);
  if (it == d.objects.end() || !d.Controls(it->second)) return;
  it->second.state = state;
  d.pendingSync[viewId] = state;
}

const std::string& LinkRoomClient::UserId() const {
  return impl_->userId;
}

void LinkRoomClient::SendRawForTest(const std::uint8_t* data, std::size_t size, bool reliable) {
  auto& d = *impl_;
  if (!d.open) return;
  d.transport->Send({data, size}, reliable ? Delivery::Reliable : Delivery::State);
  d.transport->Flush();
}

}  // namespace pa::room
