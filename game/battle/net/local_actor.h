#pragma once

#include "platform/room.h"
#include "platform/services.h"

// The local player's actor number: the owner id of the hit areas this client's player makes.
// 0 outside a room or without a room service.
inline int LocalActor() {
  if (!pa::services().room) return 0;
  const auto local = pa::Room().localPlayer();
  return local ? local->actorNumber : 0;
}
