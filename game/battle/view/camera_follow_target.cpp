/*
 * Moves the camera part of the way to its target after the frame's updates.
 */
#include "game/battle/view/camera_follow_target.h"

void CameraFollowTarget::LateUpdate() {
  pa::GameObject* target = m_Target;
  if (!target) return;
  const pa::Vector3 at = target->transform()->position();
  pa::Transform* self = transform();
  // With the target at x 10, a camera at 0 goes to 4, then 6.4.
  self->SetPosition(pa::Vector3::Lerp(self->position(), {at.x, at.y, CAMERA_Z}, FOLLOW_RATE));
}
