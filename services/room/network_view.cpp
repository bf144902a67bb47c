#include <algorithm>

#include "platform/access/network_view_access.h"
#include "platform/engine.h"
#include "platform/room.h"
#include "services/room/network_objects.h"

namespace pa {

NetworkView::NetworkView() {
  auto& objects = room::NetworkObjects::Instance();
  if (const auto& id = objects.pending()) {
    viewId_ = id->viewId;
    owner_ = id->owner;
    creator_ = id->creator;
    objects.Register(this);
  }
}

NetworkView::~NetworkView() {
  room::NetworkObjects::Instance().Unregister(this);
}

void NetworkView::OnDestroy() {
  room::NetworkObjects::Instance().Unregister(this);
}

void NetworkViewAccess::SetIdentity(NetworkView& view, int viewId, int owner, int creator) {
  auto& objects = room::NetworkObjects::Instance();
  objects.Unregister(&view);
  view.viewId_ = viewId;
  view.owner_ = owner;
  view.creator_ = creator;
  objects.Register(&view);
}

bool NetworkView::isMine() const {
  // A copy that never went through the room (offline, or a local test) is its own master.
  if (viewId_ == 0 || !services().room) return true;
  auto& room = Room();
  if (!room.inRoom()) return false;
  if (owner_ == 0) return room.isMasterClient();
  const auto local = room.localPlayer();
  return local && local->actorNumber == owner_;
}

std::optional<RoomPlayer> NetworkView::owner() const {
  if (!services().room || owner_ == 0) return std::nullopt;
  return Room().FindPlayer(owner_);
}

void NetworkView::RegisterRPC(Component* component, std::string method, RpcHandler handler) {
  handlers_.push_back(Registered{component, std::move(method), std::move(handler)});
}

void NetworkView::RPC(std::string_view method, RpcTarget target, const RoomValues& args) {
  const bool online = viewId_ != 0 && services().room && Room().inRoom();
  int sender = 0;
  if (online) {
    Room().Rpc(viewId_, method, target, args);
    const auto local = Room().localPlayer();
    sender = local ? local->actorNumber : 0;
  }
  // The sender's own copy runs a call to all at once, before this returns, so it never lags
  // its own decision; offline the only player is the master as well.
  if (target == RpcTarget::All || (!online && target == RpcTarget::MasterClient))
    Dispatch(std::string(method), args, RpcInfo{sender});
}

void NetworkView::RPC(std::string_view method, const RoomPlayer& target, const RoomValues& args) {
  if (viewId_ == 0 || !services().room || !Room().inRoom()) return;
  Room().RpcTo(viewId_, method, target.actorNumber, args);
}

bool NetworkView::Dispatch(const std::string& method, const RoomValues& args, const RpcInfo& info) {
  bool found = false;
  // A handler may register another; walk by index over what was there when the call came.
  const std::size_t count = handlers_.size();
  for (std::size_t i = 0; i < count && i < handlers_.size(); ++i) {
    if (handlers_[i].method != method) continue;
    if (!handlers_[i].component.get()) continue;  // its component is gone
    found = true;
    auto handler = handlers_[i].handler;
    handler(args, info);
  }
  return found;
}

}  // namespace pa
