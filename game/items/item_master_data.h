#pragma once

#include <string>
#include <vector>

#include "game/items/item_evolution.h"

// One catalogue row: a kind of weapon. Rows belong to the catalogue and never change while the
// game runs; owned items point at them.
struct ItemMasterData {
  int itemID = 0;  // 0 is the empty item
  std::string itemName;
  int str = 0;  // base attack
  int vit = 0;  // base defence
  // Icon sprite "item/icon/item_" + iconPath.
  std::string iconPath;
  // The character's animation "state" while attacking with this item; 1000 and above, since
  // only those motions end by themselves.
  int motionID = 0;
  // Experience cap of an owned item; also scales the limit-break bonus.
  int maxExp = 0;
  // Weapon models "Weapon/" + path; empty means none in that hand.
  std::string weaponPath;
  std::string weaponPathLeft;
  float speed = 0;  // added to the character's move speed while equipped
  // Equipment sprites from "Player/Textures/chara_" + equipNo as four digits, when above 0.
  int equipNo = 0;
  // Entry 0 is the first evolution, entry 1 the second; later entries are never consulted.
  std::vector<ItemEvolution> evol;
};
