#include <algorithm>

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

void NetworkView::SetIdentity(int viewId, int owner, int creator) {
  auto& objects = room::NetworkObjects::Instance();
  objects.Unregister(this);
  viewId_ = viewId;
  owner_ = owner;
  creator_ = creator;
  objects.Register(this);
}

bool NetworkView::isMine() const {
  // A copy that never went through the room (offline, or a local test) is its own master.
  if (viewId_ == 0 || !HasRoom()) return true;
  auto& room = Room();
  if (!room.InRoom()) return false;
  if (owner_ == 0) return room.IsMasterClient();
  const auto local = room.LocalPlayer();
  return local && local->ActorNumber == owner_;
}

std::optional<RoomPlayer> NetworkView::owner() const {
  if (!HasRoom() || owner_ == 0) return std::nullopt;
  return Room().FindPlayer(owner_);
}

void NetworkView::RegisterRPC(Component* component, std::string method, RpcHandler handler) {
  handlers_.push_back(Registered{component, std::move(method), std::move(handler)});
}

void NetworkView::RPC(std::string_view method, RpcTarget target, const RoomValues& args) {
  if (viewId_ == 0 || !HasRoom() || !Room().InRoom()) {
    // Offline the only player is everyone and the master at once.
    if (target != RpcTarget::Others) Dispatch(std::string(method), args, RpcInfo{0});
    return;
  }
  Room().Rpc(viewId_, method, target, args);
}

void NetworkView::RPC(std::string_view method, const RoomPlayer& target, const RoomValues& args) {
  if (viewId_ == 0 || !HasRoom() || !Room().InRoom()) return;
  Room().RpcTo(viewId_, method, target.ActorNumber, args);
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
