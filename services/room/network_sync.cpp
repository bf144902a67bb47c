/*
 * Sends the owner's transform and animator integers to the room on each update and moves other
 * copies toward the last state received. Apply stores the target and Update eases toward it, so
 * target_ and hasTarget_ link the two. Scale and animator parameters are not eased but set at
 * once.
 */
#include <cmath>

#include "platform/engine.h"
#include "platform/room.h"

namespace pa {

void NetworkSync::Update() {
  auto* view = GetComponent<NetworkView>();
  if (!view || view->viewID() == 0 || !services().room || !Room().inRoom()) return;
  if (view->isMine()) {
    SyncState state;
    const Vector3 p = transform()->position();
    const Vector3 s = transform()->localScale();
    state.position = {p.x, p.y, p.z};
    state.scale = {s.x, s.y, s.z};
    if (auto* animator = GetComponent<Animator>())
      for (const auto& name : parameters)
        state.parameters.emplace_back(name, animator->GetInteger(name));
    // The client sends the latest state at the room's send rate.
    Room().Sync(view->viewID(), state);
    return;
  }
  if (!hasTarget_ || !synchronizePosition) return;
  const Vector3 at = transform()->position();
  // Exponential approach: frame-rate independent, and it never overshoots.
  const float t = 1 - std::exp(-smoothing * Time::deltaTime());
  // With smoothing 10, one frame of 0.1 s covers 1 - e^-1, about 63% of the gap; two frames of
  // 0.05 s cover the same.
  transform()->SetPosition(at + (target_ - at) * t);
}

void NetworkSync::Apply(const SyncState& state) {
  if (synchronizePosition) {
    target_ = {state.position.x, state.position.y, state.position.z};
    // The first state, or a gap above teleportDistance, is a jump rather than a glide across the
    // scene.
    if (!hasTarget_ || (target_ - transform()->position()).magnitude() > teleportDistance)
      transform()->SetPosition(target_);
    hasTarget_ = true;
  }
  if (synchronizeScale) transform()->SetLocalScale({state.scale.x, state.scale.y, state.scale.z});
  if (auto* animator = GetComponent<Animator>())
    for (const auto& [name, value] : state.parameters)
      for (const auto& wanted : parameters)
        if (wanted == name) animator->SetInteger(name, value);
}

}  // namespace pa
