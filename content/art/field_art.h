#pragma once

#include <string>

#include "content/art/sheet.h"

namespace pa::art {

// The Zonbi field's objects, about one unit across, pivot at their middle.
ArtSprite DrawChest(const std::string& name, bool open);
ArtSprite DrawKey(const std::string& name, bool power);
// A wooden barricade with a padlock, 2 units wide: the thing a key opens.
ArtSprite DrawBarrier(const std::string& name);
// A stone wall piece, 2 units wide: the walls of the Zonbi field, which no key opens.
ArtSprite DrawWall(const std::string& name);
// A wooden crate about one unit across, something to walk round.
ArtSprite DrawCrate(const std::string& name);
// The healing machine: a drinks machine with a cross on its glowing panel; `lit` once powered.
ArtSprite DrawHealingMachine(const std::string& name, bool lit);

}  // namespace pa::art
