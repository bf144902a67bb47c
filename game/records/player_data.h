#pragma once

// The player's character in the backend class "player": display name, level, experience and
// seven item slots, each an object of class "item". Slot 0 holds the equipped item.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "game/items/item_data.h"
#include "platform/cloud.h"
#include "platform/engine.h"

// Made with std::make_shared: a request or save keeps its record alive until it answers.
class PlayerData : public std::enable_shared_from_this<PlayerData> {
 public:
  static constexpr int ITEM_SLOTS = 7;

  // Null until Request found the record or Create saved one; Save works only when it is set.
  pa::CloudObjectPtr cloudObject;
  std::string playerName;
  int level = 1;
  int exp = 0;
  std::array<ItemData, ITEM_SLOTS> itemList;
  // Why the last Request answered false: true when the backend failed, false when the account
  // simply has no character yet. Lets the title tell a new player from a network fault.
  bool requestError = false;

  int NextExp() const { return level < 30 ? 100 * level : 1000 * level; }
  int BattleATK() const { return level + EquipItem().ATK(); }
  int BattleVit() const { return level + EquipItem().DEF(); }
  int MaxHP() const { return 100 * level + 100; }
  const ItemData& EquipItem() const { return itemList[0]; }
  ItemData& EquipItem() { return itemList[0]; }
  bool ItemFree() const;

  // The callback runs once, later: true when the record and all seven items were read. On
  // false nothing of the record has changed.
  void Request(std::function<void(bool)> callback);
  // Saves seven item objects (slot 0 with item 1), then the player object. A failed item save
  // fails the creation, so no character points at an item that does not exist.
  pa::Routine Create(std::string playerName, std::function<void(bool)> callback);
  pa::Routine Save(std::function<void(bool)> callback);

  // None of these saves; the caller saves when it wants the change kept.
  void SetPandoraItem(int select);
  void SetZonbiPandora();
  void SetDropItem(int itemID);
  void RemoveItem(int select);
  void SetEquip(int select);

  static std::string ItemKey(int slot) { return "item" + std::to_string(slot); }

 private:
  ItemData* FirstFreeSlot();
  static bool ValidSlot(int select, const char* what);
  static pa::Routine CreateRoutine(std::shared_ptr<PlayerData> self, std::string playerName,
                                   std::function<void(bool)> callback);
  static pa::Routine SaveRoutine(std::shared_ptr<PlayerData> self,
                                 std::function<void(bool)> callback);
};
