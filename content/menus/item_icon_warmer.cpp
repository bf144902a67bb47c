/*
 * Steps next_ through the item slots, loading one icon per update and discarding the result; it
 * waits while the player record is missing and disables itself after the last slot.
 */
#include "content/menus/item_icon_warmer.h"

#include "game/app/app_manager.h"
#include "game/records/player_data.h"

namespace pa::content::menus {

void ItemIconWarmer::Update() {
  AppManager* app = AppManager::Instance();
  const PlayerData* player = app && app->bGetPlayerData ? app->PlayerData.get() : nullptr;
  if (!player) return;  // the record is still on its way
  if (next_ >= PlayerData::ITEM_SLOTS) {
    SetEnabled(false);
    return;
  }
  const ItemData& item = player->itemList[static_cast<std::size_t>(next_++)];
  Resources::LoadSprite("item/icon/item_" + item.master->iconPath);
}

}  // namespace pa::content::menus
