#pragma once

#include <vector>

#include "game/items/item_master_data.h"
#include "platform/engine.h"

// The weapon catalogue. Its rows are set when the component is created, by content (the way an
// editor would), and never change afterwards: owned items keep pointers into the list.
class ItemMaster : public pa::Component {
 public:
  std::vector<ItemMasterData> itemMasterList;

  // The first row in list order with this id; null when no row has it.
  const ItemMasterData* GetMasterByItemID(int itemID) const;
  // A uniformly drawn row, never the last one (the draw's upper bound is the row count - 1).
  // Null for an empty catalogue.
  const ItemMasterData* GetRandom() const;
  // As GetRandom, but only among the real items: never the empty item, never the last row.
  // Null when the catalogue has no such row.
  const ItemMasterData* GetRandomItem() const;
};
