#pragma once

// The overlay the application manager keeps over every scene: the fading cover of a scene
// change, the loading text, the notice of a refused save and the blocker that takes touches
// while a scene loads.

#include "game/app/app_manager.h"
#include "platform/engine.h"

namespace pa::content {

// Builds it under `manager` and hands it to `app` (its LoadManager and saveNotice).
void AddLoadOverlay(GameObject& manager, AppManager& app);

}  // namespace pa::content
