// The look rule on its own, so the menus can dress the character preview without linking the
// fighting player and the room connection it uses.
#include <array>

#include "game/battle/objects/player_object.h"

namespace {

// Sprite name suffix of each body slot; the two arms and the two legs share a sprite.
constexpr std::array<const char*, PlayerObject::EQUIP_SLOTS> kSlotSuffix{
    "_0", "_1", "_2", "_3", "_4", "_4", "_5", "_5", "_6"};

}  // namespace

pa::SpriteRef PlayerObject::SlotSprite(const std::vector<pa::SpriteRef>& sheet, std::size_t slot) {
  if (slot >= kSlotSuffix.size()) return {};
  for (const pa::SpriteRef& sprite : sheet)
    if (sprite && sprite->name.ends_with(kSlotSuffix[slot])) return sprite;
  return {};
}
