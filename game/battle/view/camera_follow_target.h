#pragma once

#include "platform/engine.h"

// On the main camera: pulls it 40 % of the way to its target every frame, at the depth the
// camera draws from. The smoothing is per frame, so it is quicker at higher frame rates.
class CameraFollowTarget : public pa::Component {
 public:
  static constexpr float FOLLOW_RATE = 0.4f;
  static constexpr float CAMERA_Z = -10;

  pa::Handle<pa::GameObject> m_Target;

  pa::GameObject* Target() const { return m_Target; }
  void Target(pa::GameObject* target) { m_Target = target; }

  // After the characters have moved in their Update.
  void LateUpdate() override;
};
