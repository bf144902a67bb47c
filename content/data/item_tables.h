#pragma once

// The weapon catalogue, the two Pandora tables and the event bosses' drops, as designers write
// them in content/data/items.json and content/data/pandora.json. Loading checks every rule the
// game relies on; a refused table keeps the game from starting.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "game/items/item_master_data.h"
#include "game/items/pandora_data.h"

class AppManager;
namespace pa {
class GameObject;
}

namespace pa::content {

// A weapon's motionID names its attack: 1000 + the hit-area type that the attack motion
// creates (0, 2 to 8, or 100), so 1000 is the plain slash and 1100 the delayed burst.
constexpr int HitAreaTypeOfMotion(int motionID) {
  return motionID - 1000;
}
constexpr bool IsAttackMotion(int motionID) {
  const int type = HitAreaTypeOfMotion(motionID);
  return type == 0 || (type >= 2 && type <= 8) || type == 100;
}

// What an event boss may drop: boss template "Enemy/Enemy_" + enemyID as four digits.
struct EventDrop {
  int enemyID = 0;
  int dropItem = 0;  // catalogue id
  int dropPer = 0;   // chance in percent
};

struct ItemTables {
  std::vector<ItemMasterData> items;
  std::vector<std::string> kinds;  // per row of `items`: "none", "sword", "axe", ...
  std::vector<PandoraData> pandoraMaster;
  std::vector<PandoraData> zonbiPandora;
  std::vector<EventDrop> eventDrops;

  const EventDrop* FindEventDrop(int enemyID) const;
};

struct ItemTablesReport {
  ItemTables tables;
  // Each names the file, the row and the field.
  std::vector<std::string> errors;
  std::vector<std::string> warnings;

  bool ok() const { return errors.empty(); }
  // One line: what was loaded, or how many errors there were.
  std::string Summary() const;
};

// The JSON texts themselves; names are used in the messages.
ItemTablesReport ParseItemTables(std::string_view itemsJson, std::string_view pandoraJson,
                                 std::string_view itemsName = "items.json",
                                 std::string_view pandoraName = "pandora.json");
// The tables built into the program, parsed and checked anew.
ItemTablesReport LoadBuiltInItemTables();
// The same, parsed once per run on first use: what the check at start-up, the art and the
// first scene all read.
const ItemTablesReport& BuiltInItemTables();
// items.json and pandora.json from a content folder.
ItemTablesReport LoadItemTablesFromFolder(const std::filesystem::path& dir);

// Adds the catalogue and the two Pandora tables to `holder` with their rows set, as an editor
// would, and points the manager's fields at them. Logs and returns false (adding nothing) when
// the built-in tables are refused.
bool AddItemTables(pa::GameObject& holder, AppManager& app);

// `arena --check-content [DIR]`: checks the built-in tables (no DIR) or a content folder; prints
// a one-line summary to `out` when all is well, the errors to `err` otherwise. Returns the exit
// status: 0 when the tables pass.
int CheckContent(const std::filesystem::path* dir, std::ostream& out, std::ostream& err);

}  // namespace pa::content
