/*
 * Polls the local character's bAuto each frame and redraws the button only on a change.
 */
#include "game/battle/view/auto_button_look.h"

#include "game/battle/game_manager.h"
#include "game/battle/objects/player_object.h"

void AutoButtonLook::LateUpdate() {
  const GameManager* game = GameManager::Instance();
  const PlayerObject* local = game ? game->Player.get() : nullptr;
  const bool on = local && local->bAuto;
  pa::Image* image = button.get();
  // shown_ starts at -1, so the first pass that has an image draws.
  if (!image || static_cast<int>(on) == shown_) return;
  shown_ = on;
  image->SetSprite(on ? lit : normal);
  const float scale = on ? PRESSED_SCALE : 1;
  image->transform()->SetLocalScale({scale, scale, 1});
}
