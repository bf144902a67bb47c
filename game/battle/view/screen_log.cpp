/*
 * Ties the "Destroy" message to removing the whole log object.
 */
#include "game/battle/view/screen_log.h"

void ScreenLog::Awake() {
  RegisterMessage("Destroy", [this](int) { Destroy(); });
}

void ScreenLog::Destroy() {
  pa::Object::Destroy(gameObject());
}
