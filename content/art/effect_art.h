#pragma once

#include <string>

#include "content/art/sheet.h"

namespace pa::art {

// The attack effects "effect/effect_0001" ... "effect/effect_0007" (number 1 to 7): rings,
// sparks and slashes, each sized to the reach of the attack that shows it.
ArtSprite DrawEffect(int number);

inline constexpr int kEffectCount = 7;

}  // namespace pa::art
