/*
 * Adds the follow component and passes targets on to it.
 */
#include "game/battle/view/camera_manager.h"

#include "game/battle/view/camera_follow_target.h"

void CameraManager::Awake() {
  m_FollowTarget = gameObject()->AddComponent<CameraFollowTarget>();
}

void CameraManager::Target(pa::GameObject* target) {
  m_Target = target;
  // Before Awake there is no follow component, and the target is only stored.
  if (CameraFollowTarget* follow = m_FollowTarget) follow->m_Target = target;
}
