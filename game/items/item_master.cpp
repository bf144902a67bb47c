#include "game/items/item_master.h"

#include <algorithm>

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

const ItemMasterData* ItemMaster::GetRandomItem() const {
  // The rows GetRandom draws from, with the empty item left out.
  const std::size_t drawn =
      itemMasterList.size() > 1 ? itemMasterList.size() - 1 : itemMasterList.size();
  auto real = [](const ItemMasterData& row) { return row.itemID != 0; };
  const auto first = itemMasterList.begin(), last = first + static_cast<std::ptrdiff_t>(drawn);
  int pick = pa::Random::Range(0, static_cast<int>(std::count_if(first, last, real)));
  for (auto it = first; it != last; ++it)
    if (real(*it) && pick-- == 0) return &*it;
  return nullptr;
}
