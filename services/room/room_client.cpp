/*
 * Runs the client side of the room protocol over an exchangeable transport link, driven by Pump.
 * Calls from the game change local state and send messages; Pump polls the link, and each message
 * is decoded and dispatched to the On overload for its type, which updates the local copy of the
 * room and tells the callback targets, event handlers or object listener. Game messages go out
 * only once the server's welcome has made the link Up. A failed first contact or a hand-over can
 * move the client to another server without the game seeing a disconnect.
 */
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

// Connecting lasts from a successful Open to OnLinkUp, Greeting from the hello to the server's
// welcome, and Closing from Disconnect until WentDown. A hand-over runs through Connecting and
// Greeting again on its new link.
enum class Link { Down, Connecting, Greeting, Up, Closing };

}  // namespace

struct LinkRoomClient::Impl final : ClientLink::Events {
  std::unique_ptr<ClientLink> base;   // the link to the first configured server
  std::unique_ptr<ClientLink> other;  // one to another server, made by `base`
  ClientLink* transport = nullptr;    // the one in use: `base` or `other`
  // Links given up inside their own Poll, destroyed once it has returned.
  std::vector<std::unique_ptr<ClientLink>> retired;
  std::vector<RoomAddress> alternates;  // tried in turn after the first server
  std::size_t tried = 0;                // servers tried for this connection
  // A hand-over: the link goes to the room's owner, whose welcome and lobby are not news to
  // the game; the ticket is shown there in place of the join.
  bool handingOver = false;
  std::string ticket;
  // A hand-over whose owner could not be reached: back to a configured server, where the
  // game hears its join failed and tries its next room name.
  bool returning = false;
  bool open = false;  // the transport is connecting or connected
  Link link = Link::Down;
  DisconnectCause closeCause = DisconnectCause::None;
  Clock::time_point closeDeadline;

  std::string playerName;
  std::string gameVersion;
  std::string userId;
  SyncSchedule syncSchedule;

  bool inLobby = false;
  // Stays true through a hand-over and the way back from a failed one. `inLobby` stays true then
  // as well, so this flag is what makes JoinOrCreateRoom refuse a second join.
  bool joining = false;
  bool inRoom = false;
  bool leaving = false;  // a leave is on its way; a second one would leave the next room
  std::string roomName;
  int maxPlayers = 0;
  int actor = 0;
  int master = 0;
  std::vector<WirePlayer> players;  // by actor number
  std::map<int, NetObject> objects;
  // The newest unsent state of each view id; a later Sync overwrites an earlier one, and the
  // states in between are not sent.
  std::map<int, SyncState> pendingSync;
  int nextView = 0;

  std::vector<RoomCallbacks*> targets;
  std::vector<std::pair<int, std::function<void(const RoomEvent&)>>> eventHandlers;
  int nextHandler = 1;
  RoomObjectListener* listener = nullptr;
  // Results decided inside a call are told in the next pump, never inside the call.
  std::vector<std::function<void()>> deferred;

  std::vector<std::uint8_t> scratch;

  Impl(std::unique_ptr<ClientLink> t, std::vector<RoomAddress> more)
      : base(std::move(t)), transport(base.get()), alternates(std::move(more)) {}

  // Switches to `next`, or back to `base` when it is null. The old `other` is only parked in
  // `retired`, because this may run inside that link's own Poll, which would otherwise return into
  // a destroyed object. `base` is kept for good, since every further link is made through its To.
  void Use(std::unique_ptr<ClientLink> next) {
    if (other) retired.push_back(std::move(other));
    other = std::move(next);
    transport = other ? other.get() : base.get();
  }

  // Opens the link to configured server `k` (0 the first); false when it cannot even start.
  bool OpenServer(std::size_t k) {
    if (k == 0) {
      Use(nullptr);
    } else {
      auto next = base->To(alternates[k - 1].host, alternates[k - 1].port);
      if (!next) return false;
      Use(std::move(next));
    }
    return OpenTransport();
  }

  bool OpenTransport() {
    closeCause = DisconnectCause::None;
    std::string why;
    if (!transport->Open(&why)) {
      spdlog::warn("room: cannot connect to {}: {}", transport->describe(), why);
      return false;
    }
    open = true;
    link = Link::Connecting;
    return true;
  }

  // A link that never came up (or was refused at its hello) goes on to the next configured
  // server, a failed hand-over back to the first; true when one is on its way.
  bool TryNext(DisconnectCause cause) {
    if (handingOver) {
      spdlog::warn("room: the room's server could not be reached; back to the lobby");
      handingOver = false;
      ticket.clear();
      returning = true;
      tried = 0;
    } else if (cause != DisconnectCause::ServerUnreachable && cause != DisconnectCause::Refused) {
      return false;
    }
    // `tried` moves on before the attempt, so if a link that did start fails later, the next call
    // resumes at the server after it. Once 1 + alternates.size() servers are used up the result is
    // false, and the caller has to report the end.
    while (tried < 1 + alternates.size()) {
      const auto k = tried++;
      if (OpenServer(k)) {
        spdlog::info("room: trying {}", transport->describe());
        return true;
      }
    }
    return false;
  }

  void On(const HandOverMsg& m) {
    if (!joining || link == Link::Closing) return;  // a goodbye already on its way wins
    RoomAddress to;
    std::string why;
    auto next =
        ParseRoomAddress(m.address, to, why) && to.port != 0 ? base->To(to.host, to.port) : nullptr;
    if (!next) {
      spdlog::warn("room: cannot follow a hand-over to \"{}\"", m.address);
      joining = false;
      Tell([](RoomCallbacks& t) {
        t.OnJoinRoomFailed(JoinFailure::GameFull, "the room's server cannot be reached");
      });
      return;
    }
    spdlog::info("room: the room lives on {}; going there", m.address);
    // The seat waits there for a few seconds only: a goodbye on its way, and off at once.
    transport->Close();
    transport->Flush();
    transport->Reset();
    open = false;
    // Set before OpenTransport: if the owner's link cannot even start, TryNext then takes its
    // hand-over branch and goes back to the configured servers. `joining` stays true, as the join
    // is still unanswered.
    handingOver = true;
    ticket = m.ticket;
    Use(std::move(next));
    if (!OpenTransport() && !TryNext(DisconnectCause::ServerUnreachable))
      WentDown(DisconnectCause::ServerUnreachable);
  }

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
    // Looking each target up in the live list skips one that an earlier target has just removed
    // and that may no longer exist; one added meanwhile waits for the next call.
    for (auto* t : snapshot)
      if (std::find(targets.begin(), targets.end(), t) != targets.end()) f(*t);
  }

  RoomPlayer ToPlayer(const WirePlayer& w) const {
    return RoomPlayer{w.actor, w.name, w.userId, w.actor == master, w.actor == actor};
  }

  // ---- sending ----

  bool Send(const Message& message, bool reliable) {
    // Anything before the welcome or after Disconnect is refused here, which is why OnLinkUp gives
    // its hello to the transport directly.
    if (link != Link::Up || !open) return false;
    scratch.clear();
    Encode(message, scratch);
    return transport->Send(scratch, reliable ? Delivery::Reliable : Delivery::State);
  }

  // Owner 0 marks a room object, which the current master controls; when the master switches,
  // control moves without any change to the object.
  bool Controls(const NetObject& o) const {
    return o.owner == actor || (o.owner == 0 && master == actor);
  }

  // ---- room bookkeeping ----

  void DropObjects() {
    // The map is emptied before the listener hears anything, so a listener that calls back into
    // Destroy, Sync or FindObject finds no object and cannot disturb the loop.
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

  // State is cleared and the link is Down before any target is told, so a target may call
  // ConnectUsingSettings from OnDisconnected. The room and lobby flags are read before they are
  // cleared because they decide whether leaving either is told too.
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
    // Must come before the AdmitMsg below, since Send refuses everything until the link is Up.
    link = Link::Up;
    if (handingOver) {
      Send(AdmitMsg{ticket}, true);
      ticket.clear();
      return;
    }
    if (returning) return;
    Tell([](RoomCallbacks& t) { t.OnConnectedToMaster(); });
  }
  void On(const LobbyJoinedMsg&) {
    if (handingOver) return;  // the ticket's answer follows
    inLobby = true;
    // The game was in a lobby when it asked to join and was told nothing of the moves since, so it
    // hears only that the join failed and can try again from here.
    if (returning) {
      returning = false;
      joining = false;
      Tell([](RoomCallbacks& t) {
        t.OnJoinRoomFailed(JoinFailure::GameFull, "the room's server could not be reached");
      });
      return;
    }
    Tell([](RoomCallbacks& t) { t.OnJoinedLobby(); });
  }
  void On(const JoinedMsg& m) {
    joining = false;
    handingOver = false;
    inRoom = true;
    roomName = m.room;
    maxPlayers = m.maxPlayers;
    actor = m.actor;
    master = m.master;
    players = m.players;
    // The order by actor number is kept from here on; the binary search in the PlayerEnteredMsg
    // handler depends on it.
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
    if (handingOver) {
      // The ticket was refused; the player stays in this server's lobby.
      handingOver = false;
      inLobby = true;
    }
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
    // `master` may still name the player who left until a MasterSwitchedMsg arrives, so ToPlayer's
    // answer is overridden.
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
    // An object removed by the local Destroy is already out of the map, so a DestroyedMsg for it
    // stops here and the listener is not called.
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
  // Overload resolution prefers the exact handlers above, so only types without one land here. A
  // new server message added to the variant without its own On still compiles and is merely logged
  // at debug level.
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
    // A refusal noted by the RefusedMsg handler wins over what the transport reports. Otherwise
    // the state counts as well as the end: a Timeout while Connecting becomes ServerUnreachable,
    // so TryNext goes on to the next server, while a Timeout while Greeting stays Timeout and,
    // outside a hand-over, ends the attempt.
    DisconnectCause cause = closeCause;
    if (cause == DisconnectCause::None)
      cause = link == Link::Connecting || end == LinkEnd::Unreachable
                  ? DisconnectCause::ServerUnreachable
              : end == LinkEnd::Timeout ? DisconnectCause::Timeout
                                        : DisconnectCause::ServerClosed;
    if (link == Link::Closing) cause = DisconnectCause::ClientRequest;
    const bool neverUp = link == Link::Connecting || link == Link::Greeting;
    if ((neverUp || handingOver) && cause != DisconnectCause::ClientRequest && TryNext(cause))
      return;  // the next link's events come in the next pump
    handingOver = returning = false;
    WentDown(cause);
  }

  void Pump() {
    // Moved out first, so a result queued by one of these calls waits for the next pump. They run
    // before the test of `open` because a connect that failed or was cancelled leaves no open
    // link.
    auto queued = std::move(deferred);
    deferred.clear();
    for (auto& f : queued)
      f();
    if (!open) return;
    transport->Poll(*this);
    retired.clear();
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

LinkRoomClient::LinkRoomClient(std::unique_ptr<ClientLink> link,
                               std::vector<RoomAddress> alternates)
    : impl_(std::make_unique<Impl>(std::move(link), std::move(alternates))) {}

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

// False has two meanings: the client is not Down and nothing happens, or no server's link could be
// started and OnDisconnected follows in the next pump. True only says that an attempt is on its
// way.
bool LinkRoomClient::ConnectUsingSettings(std::string gameVersion) {
  auto& d = *impl_;
  if (d.link != Link::Down) return false;
  d.gameVersion = std::move(gameVersion);
  d.handingOver = d.returning = false;
  d.tried = 0;
  while (d.tried < 1 + d.alternates.size())
    if (d.OpenServer(d.tried++)) return true;
  d.deferred.push_back([&d] {
    d.Tell([](RoomCallbacks& t) { t.OnDisconnected(DisconnectCause::ServerUnreachable); });
  });
  return false;
}

void LinkRoomClient::Disconnect() {
  auto& d = *impl_;
  if (d.link == Link::Down || d.link == Link::Closing) return;
  // No goodbye can be delivered yet, so the link is reset at once. Closing holds until the next
  // pump runs WentDown, which keeps ConnectUsingSettings refused meanwhile and the callbacks out
  // of this call.
  if (d.link == Link::Connecting || !d.open) {
    d.Close();
    d.link = Link::Closing;
    d.closeDeadline = Clock::now();
    d.deferred.push_back([&d] { d.WentDown(DisconnectCause::ClientRequest); });
    return;
  }
  d.transport->Close();
  d.link = Link::Closing;
  // The link gets one second to end by itself; after that Pump ends it, and both ways report
  // ClientRequest.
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
  // A failed send leaves the flag false, so the call can be repeated; after a successful one it
  // holds until ClearRoom, on the server's LeftMsg or a lost connection.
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

// Outside a room both numbers are 0 and would compare equal, hence the test of `inRoom`.
bool LinkRoomClient::isMasterClient() const {
  return impl_->inRoom && impl_->actor == impl_->master;
}

// Pointers are kept without ownership, so a target must be removed before it is destroyed. Adding
// one twice has no effect; it is still told once.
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
  // Numbers run from 1 to 99999 inside the player's range: actor 3 gets 300001 first and 399999
  // last, and the call after that returns 0, the result of every failure. Destroyed ids are not
  // reused; the count restarts with a JoinedMsg.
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
  // Stored at once, without waiting for the server, so the caller can Sync or Destroy the new id
  // immediately. The listener is not called for it here.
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
  // The enum's number goes out as the target byte, so RpcTarget must keep the values protocol.h
  // lists and stay clear of kTargetActor.
  d.Send(RpcMsg{viewId, std::string(method), static_cast<std::uint8_t>(target), 0, args}, true);
}

void LinkRoomClient::RpcTo(int viewId, std::string_view method, int actorNumber,
                           const RoomValues& args) {
  auto& d = *impl_;
  if (!d.inRoom) return;
  d.Send(RpcMsg{viewId, std::string(method), kTargetActor, actorNumber, args}, true);
}

// Ignored for an object that is unknown or that another player controls. Nothing is sent here: the
// state waits for a pump in which the schedule is due, and goes out with State delivery.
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

// Skips Encode and the check for Up, so a test can send malformed bytes even before the welcome,
// and flushes now instead of in the next pump.
void LinkRoomClient::SendRawForTest(const std::uint8_t* data, std::size_t size, bool reliable) {
  auto& d = *impl_;
  if (!d.open) return;
  d.transport->Send({data, size}, reliable ? Delivery::Reliable : Delivery::State);
  d.transport->Flush();
}

}  // namespace pa::room
