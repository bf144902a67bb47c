/*
 * Sets the light's range from the clock.
 */
#include "game/battle/view/light_update.h"

void LightUpdate::Awake() {
  light = GetComponent<pa::Light>();
}

void LightUpdate::Update() {
  // PingPong runs from 0 to 4, giving 6 to 10.
  if (pa::Light* l = light) l->SetRange(8 + pa::Mathf::PingPong(4 * pa::Time::time(), 4) - 2);
}
