#pragma once

#include <string>
#include <string_view>

#include "content/art/color.h"
#include "content/art/sheet.h"
#include "content/art/style.h"

namespace pa::art {

class Painter;

enum class WeaponKind { kSword, kAxe, kSpear, kBow, kStaff, kTwinBlade };

// How one weapon looks: its kind, a tier (1 plain steel, rising to glowing legends at 5) and
// the colour of its gem and glow.
struct WeaponStyle {
  WeaponKind kind = WeaponKind::kSword;
  int tier = 1;
  Color element = Rgb(0x5ad1ff);
  bool wooden = false;  // a training weapon: the blade itself is wood
};

// Reads a style from an asset name such as "sword_1_wood", "axe_3_blood" or "Staff02": the kind
// from the first kind word found, the tier from the last number (1 when there is none), the
// colour from an element or material word or else from the whole name. Unknown names make a
// sword, so a new catalogue row always shows something.
WeaponStyle StyleFromName(std::string_view name);

// Paints the weapon with its grip on `frame.origin`, blade pointing towards -y of the frame.
void PaintWeapon(Painter& painter, const Frame& frame, const WeaponStyle& style);

// A weapon sprite: pivot on the grip, blade up, as a hand holds it.
ArtSprite DrawWeapon(const std::string& name, const WeaponStyle& style);

}  // namespace pa::art
