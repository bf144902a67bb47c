/*
 * Keeps a map from view id to live NetworkView and uses it to carry the room's notifications to
 * scene objects. Local and remote copies are both made by InstantiateCopy, which publishes the
 * identity in pending_ while the NetworkView constructor runs and registers itself. A local
 * creation first gets its id from the room; a remote one arrives with it. Destroying takes the id
 * out of the map before the object goes.
 */
#include "services/room/network_objects.h"

#include <string>

#include "platform/access/network_view_access.h"

namespace pa::room {
namespace {

Vector3 ToVector(const NetVector3& v) {
  return {v.x, v.y, v.z};
}
Quaternion ToQuaternion(const NetQuaternion& q) {
  return {q.x, q.y, q.z, q.w};
}
NetVector3 ToNet(Vector3 v) {
  return {v.x, v.y, v.z};
}
NetQuaternion ToNet(Quaternion q) {
  return {q.x, q.y, q.z, q.w};
}

// Covers a room service that was set or replaced without a call to Attach; its object
// notifications would otherwise not reach this registry.
void EnsureAttached() {
  if (services().room && !NetworkObjects::Instance().AttachedTo(Room()))
    NetworkObjects::Instance().Attach(Room());
}

}  // namespace

NetworkObjects& NetworkObjects::Instance() {
  static NetworkObjects instance;
  return instance;
}

void NetworkObjects::Attach(RoomClient& client) {
  client.SetObjectListener(this);
  attached_ = &client;
}

// A client other than the attached one is ignored, so tearing down an old client late does not cut
// off the new one. attached_ is a plain pointer: detach before the client dies.
void NetworkObjects::Detach(RoomClient& client) {
  if (attached_ != &client) return;
  client.SetObjectListener(nullptr);
  attached_ = nullptr;
}

// Id 0 means the view is not networked. A later view with the same id takes over the entry.
void NetworkObjects::Register(NetworkView* view) {
  if (view->viewID() != 0) views_[view->viewID()] = view;
}

// Removes only the view's own entry or a dead handle: if B has replaced A under id 7, A's
// destructor leaves B reachable. A repeated call, from OnDestroy and then the destructor, does
// nothing.
void NetworkObjects::Unregister(NetworkView* view) {
  auto it = views_.find(view->viewID());
  if (it != views_.end() && (it->second.get() == view || !it->second)) views_.erase(it);
}

NetworkView* NetworkObjects::Find(int viewId) const {
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second.get();
}

GameObject* NetworkObjects::InstantiateCopy(const Template& original, const Identity& identity,
                                            Vector3 position, Quaternion rotation) {
  // Must be set before Instantiate and cleared right after it, or a NetworkView made later for
  // something else would take this id.
  pending_ = identity;
  GameObject* object = Object::Instantiate(original, position, rotation);
  pending_.reset();
  if (object && !object->GetComponent<NetworkView>())
    Debug::LogWarning("room: template " + std::string(original.path()) +
                      " has no NetworkView; its copies cannot be reached");
  return object;
}

void NetworkObjects::OnNetInstantiate(const NetObject& o) {
  // An id that already has a view is skipped, so an object announced twice is created once.
  if (Find(o.viewId)) return;
  const Template original = Resources::LoadTemplate(o.path);
  if (!original) {
    Debug::LogWarning("room: no template " + o.path + " for networked object " +
                      std::to_string(o.viewId));
    return;
  }
  GameObject* object = InstantiateCopy(original, Identity{o.viewId, o.owner, o.creator},
                                       ToVector(o.position), ToQuaternion(o.rotation));
  // A state that came along is applied at once, so the copy does not wait at its creation pose for
  // the next sync.
  if (!object || !o.state) return;
  if (auto* sync = object->GetComponent<NetworkSync>()) sync->Apply(*o.state);
}

void NetworkObjects::OnNetDestroy(int viewId) {
  NetworkView* view = Find(viewId);
  // Erasing by id also drops an entry whose view is already dead; the view's own Unregister then
  // finds nothing.
  views_.erase(viewId);
  if (view && view->gameObject()) Object::Destroy(view->gameObject());
}

void NetworkObjects::OnNetRpc(int viewId, const std::string& method, int sender,
                              const RoomValues& args) {
  NetworkView* view = Find(viewId);
  if (!view) return;  // its object went away on this client first
  if (!NetworkViewAccess::Dispatch(*view, method, args, RpcInfo{sender}))
    Debug::LogWarning("room: no handler for remote call " + method + " on view " +
                      std::to_string(viewId));
}

// A state for an unknown view, or for an object without NetworkSync, is dropped without a warning.
void NetworkObjects::OnNetSync(int viewId, int, const SyncState& state) {
  NetworkView* view = Find(viewId);
  if (!view || !view->gameObject()) return;
  if (auto* sync = view->gameObject()->GetComponent<NetworkSync>()) sync->Apply(state);
}

}  // namespace pa::room

namespace pa {

namespace {
GameObject* Create(std::string_view path, Vector3 position, Quaternion rotation, std::uint8_t group,
                   bool roomObject) {
  if (!services().room || !Room().inRoom()) {
    Debug::LogWarning("room: network instantiation of " + std::string(path) + " outside a room");
    return nullptr;
  }
  room::EnsureAttached();
  // Loaded before the room is asked for an id, so a missing template fails here and nothing is
  // announced to the others.
  const Template original = Resources::LoadTemplate(path);
  if (!original) {
    Debug::LogWarning("room: no template " + std::string(path));
    return nullptr;
  }
  const int viewId =
      Room().Instantiate(path, room::ToNet(position), room::ToNet(rotation), group, roomObject);
  if (viewId == 0) return nullptr;
  const int actor = Room().localPlayer() ? Room().localPlayer()->actorNumber : 0;
  // Owner 0 makes isMine follow the master client. For actor 3 the identity is {id, 3, 3} for a
  // player's object and {id, 0, 3} for a room object.
  return room::NetworkObjects::Instance().InstantiateCopy(
      original, {viewId, roomObject ? 0 : actor, actor}, position, rotation);
}
}  // namespace

GameObject* NetworkInstantiate(std::string_view path, Vector3 position, Quaternion rotation,
                               std::uint8_t group) {
  return Create(path, position, rotation, group, false);
}

GameObject* NetworkInstantiateRoomObject(std::string_view path, Vector3 position,
                                         Quaternion rotation) {
  return Create(path, position, rotation, 0, true);
}

void NetworkDestroy(GameObject* object) {
  if (!object) return;
  auto* view = object->GetComponent<NetworkView>();
  if (view && view->viewID() != 0 && services().room) {
    if (!view->isMine()) {
      Debug::LogWarning("room: only the owner destroys networked object " +
                        std::to_string(view->viewID()));
      return;
    }
    Room().Destroy(view->viewID());
    // The id stops resolving here, before the object is destroyed.
    room::NetworkObjects::Instance().Unregister(view);
  }
  Object::Destroy(object);
}

}  // namespace pa
