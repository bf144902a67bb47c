#pragma once

#include "platform/engine.h"

class CameraFollowTarget;

// On the main camera: the game manager names the character to follow here, and the follow
// component it adds to the camera does the moving.
class CameraManager : public pa::Component {
 public:
  pa::Handle<pa::GameObject> m_Target;
  pa::Handle<CameraFollowTarget> m_FollowTarget;

  pa::GameObject* Target() const { return m_Target; }
  // Also hands the target to the follow component.
  void Target(pa::GameObject* target);

  void Awake() override;
};
