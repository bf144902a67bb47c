/*
 * Draws the player's character as a stack of UI images that follows the equipped item. OnEnable
 * and LateUpdate both call Refresh, which turns the item's equipment number and weapon paths into
 * a key and calls Rebuild only when that key differs from the last one built. Rebuild drops every
 * child of this object, sorts the new pieces by draw order and has AddPart make one child image
 * for each sprite that loaded.
 */
#include "content/menus/character_preview.h"

#include <algorithm>
#include <array>
#include <vector>

#include "content/art/art_catalogue.h"
#include "content/art/character_art.h"
#include "content/ui/ui_kit.h"
#include "game/app/app_manager.h"
#include "game/battle/objects/player_object.h"
#include "game/records/player_data.h"

namespace pa::content::menus {

void CharacterPreview::OnEnable() {
  Refresh();
}

void CharacterPreview::LateUpdate() {
  Refresh();
}

void CharacterPreview::Refresh() {
  AppManager* app = AppManager::Instance();
  const PlayerData* player = app ? app->PlayerData.get() : nullptr;
  // Without a player record nothing is drawn or remembered, so LateUpdate tries again on the next
  // frame.
  if (!player) return;
  const ItemMasterData& row = *player->EquipItem().master;
  // Items without equipment art wear the first set, so the character is never bare.
  const int equipNo = row.equipNo > 0 ? row.equipNo : 1;
  const std::string key = std::to_string(equipNo) + "|" + row.weaponPath + "|" + row.weaponPathLeft;
  if (built_ && key == shown_) return;
  shown_ = key;
  built_ = true;
  Rebuild(equipNo, row.weaponPath, row.weaponPathLeft);
}

void CharacterPreview::AddPart(const SpriteRef& sprite, float x, float y) {
  if (!sprite) return;
  GameObject* part = GameObject::CreateUI(sprite->name, transform());
  const Vector2 size = sprite->worldSize() * scale;
  // The sprite's own pivot lands on (x, y) scaled to design units: at scale 300, x = 0.1 is 30
  // units right of the centre.
  ui::RectOf(part)->Place({0.5f, 0.5f}, {0.5f, 0.5f}, sprite->pivot, {x * scale, y * scale}, size);
  auto* image = part->AddComponent<Image>();
  image->SetSprite(sprite);
  image->SetRaycastTarget(false);
}

void CharacterPreview::Rebuild(int equipNo, const std::string& weapon,
                               const std::string& weaponLeft) {
  for (int i = transform()->childCount() - 1; i >= 0; --i) {
    GameObject* old = transform()->GetChild(i)->gameObject();
    old->SetActive(false);  // gone from the picture now, destroyed at the end of the frame
    Object::Destroy(old);
  }

  struct Piece {
    SpriteRef sprite;
    float x, y;
    float order;
  };
  std::vector<Piece> pieces;
  const std::vector<SpriteRef> sheet = Resources::LoadAllSprites(art::CharacterSheetPath(equipNo));
  for (const art::CharacterPart& p : art::kCharacterParts)
    if (SpriteRef s = PlayerObject::SlotSprite(sheet, p.slot))
      pieces.push_back({s, p.x, p.y, static_cast<float>(p.order)});
  if (!weapon.empty())
    pieces.push_back({Resources::LoadSprite(art::WeaponSpritePath(weapon)), art::kFrontHand[0],
                      art::kFrontHand[1], static_cast<float>(art::kWeaponOrder)});
  // Order 0.5 puts the left weapon above pieces of order 0 and below those of order 1; on equal
  // orders the stable sort keeps the order of insertion.
  if (!weaponLeft.empty())
    pieces.push_back({Resources::LoadSprite(art::WeaponSpritePath(weaponLeft)), art::kBackHand[0],
                      art::kBackHand[1], 0.5f});
  // Later siblings draw on top.
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece& a, const Piece& b) { return a.order < b.order; });
  for (const Piece& p : pieces)
    AddPart(p.sprite, p.x, p.y);
}

}  // namespace pa::content::menus
