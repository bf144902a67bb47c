#include "game/items/item_master.h"

const ItemMasterData* ItemMaster::GetMasterByItemID(int itemID) const {
  for (const auto& row : itemMasterList) {
    if (row.itemID == itemID) return &row;
  }
  return nullptr;
}

const ItemMasterData* ItemMaster::GetRandom() const {
  if (itemMasterList.empty()) return nullptr;  // the draw below would give 0 and index past the end
  const int count = static_cast<int>(itemMasterList.size());
  return &itemMasterList[pa::Random::Range(0, count - 1)];
}
