#pragma once

#include <string>

#include "content/art/sheet.h"

namespace pa::art {

// A shambling zombie facing left, about 1.3 units tall.
ArtSprite DrawZombie(const std::string& name);

// The event boss: a horned ogre about 3 units tall; `variant` picks its colours so that each
// boss template can look different.
ArtSprite DrawBoss(const std::string& name, int variant);

}  // namespace pa::art
