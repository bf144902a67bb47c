#pragma once
// Routes the room's object notifications to scene objects: remote copies are instantiated
// from their templates, destroyed with their owners, and given their remote calls and states.

#include <optional>
#include <unordered_map>

#include "platform/engine.h"
#include "platform/room.h"

namespace pa::room {

class NetworkObjects final : public RoomObjectListener {
 public:
  static NetworkObjects& Instance();

  // Makes this the client's object listener; apps/ call it when they set the room service,
  // so that the objects replayed on joining a room find their way into the scene.
  void Attach(RoomClient& client);
  void Detach(RoomClient& client);
  bool AttachedTo(const RoomClient& client) const { return attached_ == &client; }

  void Register(NetworkView* view);
  void Unregister(NetworkView* view);
  NetworkView* Find(int viewId) const;

  // The identity of the copy being instantiated right now, read by its NetworkView.
  struct Identity {
    int viewId = 0;
    int owner = 0;
    int creator = 0;
  };
  const std::optional<Identity>& pending() const { return pending_; }
  GameObject* InstantiateCopy(const Template& original, const Identity& identity, Vector3 position,
                              Quaternion rotation);

  void OnNetInstantiate(const NetObject& object) override;
  void OnNetDestroy(int viewId) override;
  void OnNetRpc(int viewId, const std::string& method, int sender, const RoomValues& args) override;
  void OnNetSync(int viewId, int sender, const SyncState& state) override;

 private:
  RoomClient* attached_ = nullptr;
  std::unordered_map<int, Handle<NetworkView>> views_;
  std::optional<Identity> pending_;
};

inline void AttachNetworkObjects(RoomClient& client) {
  NetworkObjects::Instance().Attach(client);
}

}  // namespace pa::room
