#pragma once

#include <string>

#include "game/items/item_master_data.h"

// An owned item: a catalogue row plus what belongs to this copy. A slot whose row has item id 0
// is a free slot. Catalogue lookups go through AppManager::Instance()->ItemMaster.
//
// Stored ids without a row: a player record may hold an item id that this build's catalogue
// lacks (an item withdrawn, an older client). LoadStored() then gives the item the empty row, so
// the game sees a free slot, and remembers the id; StoredItemID() hands it back to the record's
// save for as long as the slot still holds that stand-in, so the stored record keeps its id.
// Once the slot is changed (filled, cleared, swapped, evolved) the remembered id is gone.
class ItemData {
 public:
  ItemData();

  // The row, owned by the catalogue; at construction a blank row that is in no catalogue.
  const ItemMasterData* master;
  int exp = 0;      // 0 up to master->maxExp
  int option0 = 0;  // limit-break count, 0 to 9
  int option1 = 0;  // reserved: loaded and stored, never changed
  int option2 = 0;  // reserved, like option1

  int Level() const { return exp / 100; }
  // The row's name, followed by "+" and the limit-break count when there is one.
  std::string ItemName() const;
  bool IsLevelMax() const { return exp >= master->maxExp; }
  int ATK() const;
  int DEF() const;
  // Capped at the row's maxExp; there is no lower bound.
  void AddExp(int exp);

  bool IsEvolFirst() const;
  bool IsEvolSecond() const;
  // Throw std::out_of_range when the row has too few evolution targets.
  int EvolFirstID() const;
  int EvolSecondID() const;
  const ItemMasterData* EvolFirstMaster() const;
  const ItemMasterData* EvolSecondMaster() const;
  // Becomes the target row, starting again from experience 0 and no limit break; nothing
  // happens unless the matching IsEvol... holds.
  void EvolFirst();
  void EvolSecond();

  bool IsGenkaiUp() const { return option0 < 9; }
  // Chance of the next limit break in percent.
  int GenkaiUpPer() const;
  // One limit-break attempt: success adds one to option0, failure destroys the item (Clear).
  // The caller checks IsGenkaiUp first.
  void GenkaiUp();
  int GenkaiLevel() const { return option0; }
  // Turns the item into the empty item.
  void Clear();

  // Fills the item from a stored record (see the note at the top).
  void LoadStored(int itemID, int exp, int option0, int option1, int option2);
  // The item id a save writes for this slot.
  int StoredItemID() const;

 private:
  void Become(const ItemMasterData* row);

  // Set by LoadStored for an id without a row, together with the stand-in row it was given.
  int missingItemID_ = 0;
  const ItemMasterData* standIn_ = nullptr;
};

// ATK and DEF share one formula: base + trunc(level * base * 0.1 + limitBreaks * base * maxExp *
// 0.0005), in 32-bit integers and single-precision floats.
int ItemStat(int base, int exp, int option0, int maxExp);
