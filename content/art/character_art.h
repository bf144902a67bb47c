#pragma once

#include <array>

#include "content/art/sheet.h"

namespace pa::art {

// Where each of the nine body sprites of a character goes, in world units from the character's
// origin (its feet-to-head middle), and its drawing order inside the character. The art faces
// left at scale (1, 1, 1); the template mirrors the whole character for the other side.
struct CharacterPart {
  int slot;            // index into the character's equipment sprite renderers
  const char* suffix;  // end of the sprite name in the "chara_NNNN" sheet
  float x, y;
  int order;
};

// Slots 4/5 share the arm sprite and 6/7 the leg sprite: the back one sits behind the body.
inline constexpr std::array<CharacterPart, 9> kCharacterParts{{
    {0, "_0", 0.0f, 0.30f, 7},     // head
    {1, "_1", 0.0f, 0.38f, 8},     // headgear
    {2, "_2", 0.0f, -0.12f, 3},    // torso
    {3, "_3", 0.0f, -0.33f, 4},    // belt and tabard
    {4, "_4", -0.24f, -0.12f, 6},  // front arm
    {5, "_4", 0.22f, -0.10f, 1},   // back arm
    {6, "_5", -0.11f, -0.52f, 2},  // front leg
    {7, "_5", 0.11f, -0.52f, 1},   // back leg
    {8, "_6", 0.08f, -0.05f, 0},   // cape
}};

// Weapons sit between the body and the front arm, so the hand closes over the grip. The mount
// points are the hands: the front arm's at (-0.24, -0.20), the back arm's at (0.22, -0.18).
inline constexpr int kWeaponOrder = 5;
inline constexpr float kFrontHand[2] = {-0.24f, -0.20f};
inline constexpr float kBackHand[2] = {0.22f, -0.18f};

// The sheet "Player/Textures/chara_NNNN" of one equipment number: sprites "chara_NNNN_0" to
// "chara_NNNN_6". Colours and headgear follow from the number.
ArtSheet DrawCharacterSheet(int equip_no);

// "Player/Textures/chara_" followed by the number written with at least four digits.
std::string CharacterSheetPath(int equip_no);

}  // namespace pa::art

namespace pa::art {

// The whole character put together from its sheet as the template places it, for menus and
// previews; `pixels_per_unit` of the result is kPixelsPerUnit.
Image ComposeCharacter(const ArtSheet& sheet);

}  // namespace pa::art
