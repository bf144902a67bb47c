#pragma once

#include <string>

#include "content/art/sheet.h"
#include "content/art/weapon_art.h"

namespace pa::art {

// An item icon: the weapon across a rounded tile whose colour tells the tier, with one star per
// tier. 128 pixels square.
ArtSprite DrawItemIcon(const std::string& name, const WeaponStyle& style);

// The icon of a free slot: an empty, dashed tile.
ArtSprite DrawEmptyIcon(const std::string& name);

// The tile colour of a tier: grey, green, blue, purple, gold.
Color TierColor(int tier);

}  // namespace pa::art
