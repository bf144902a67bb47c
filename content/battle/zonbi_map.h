#pragma once

// The Zonbi field: three rooms stacked northwards, parted by walls whose gates keys open, in
// world units. The players start in the south room with the chest and the healing machine; a
// power key waits in each of the other rooms.

#include <cstdint>

#include "game/battle/objects/field_object.h"
#include "platform/engine.h"

namespace pa::content::battle::zonbi {

inline constexpr Rect kField{-6, -6, 12, 36};

// Drawing order of what stands on the field: lower on the screen is nearer and drawn over
// what is farther; all of it under the player characters, whose parts draw from -1 up.
inline int DepthOrder(float y) {
  return -1000 - static_cast<int>(y * 20);
}
inline constexpr int kGroundOrder = -3000;
inline constexpr float kCellSize = 0.5f;
inline constexpr float kBodyRadius = 0.25f;

// The walls between the rooms leave a 2-unit gate in the middle, closed by a barrier that
// the room's key opens.
inline constexpr float kWallThickness = 0.6f;
inline constexpr float kGateWidth = 2;
inline constexpr float kWallRows[] = {6, 18};
// Crates and broken walls to walk round inside the rooms.
inline constexpr Rect kBlocks[] = {{-4.2f, -1.6f, 1.2f, 1.2f}, {3.0f, -1.6f, 1.2f, 1.2f},
                                   {-4, 11.7f, 4, 0.6f},       {1.5f, 13.5f, 2.5f, 0.6f},
                                   {-1, 23.7f, 5, 0.6f},       {-5, 26, 1.2f, 1.2f}};

struct FieldSpot {
  FieldObject::Type type;
  std::int16_t keyID;
  const char* name;
  int point;
  Vector2 at;
  int powerKeyCount = 0;
};
inline constexpr FieldSpot kFieldObjects[] = {
    {FieldObject::Type::FieldKey, 1, "北のゲートの鍵", 200, {-4.65f, 5.15f}},
    {FieldObject::Type::FieldKey, 2, "最奥のゲートの鍵", 500, {-4.65f, 17.15f}},
    {FieldObject::Type::PowerKey, 3, "電源キー（南）", 300, {-5.3f, 4.6f}},
    {FieldObject::Type::PowerKey, 4, "電源キー（北）", 300, {4.8f, 27.5f}},
    {FieldObject::Type::Cola, 5, "回復マシン", 150, {4.6f, 3.6f}, 2},
    {FieldObject::Type::Drop, 6, "報酬ボックス", 100, {-4.6f, 3.6f}},
};

// Where the players come in.
inline constexpr Vector2 kPlayerSpawns[] = {{-1.5f, -3.5f}, {0, -4.5f}, {1.5f, -3.5f}};
// Where a zombie stands when created: at the first gate, as if it came through it.
inline constexpr Vector2 kZombieStart{0, 4.6f};
// Two spawn points a room; the last entry is never chosen, so it repeats the first.
inline constexpr Vector2 kZombieSpawns[] = {{-5.2f, -5.2f}, {5.2f, -5.2f},  {-5.2f, 16.8f},
                                            {5.2f, 7.2f},   {-5.2f, 28.8f}, {5.2f, 19.2f},
                                            {-5.2f, -5.2f}};

}  // namespace pa::content::battle::zonbi
