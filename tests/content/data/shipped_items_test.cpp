// What the shipped catalogue and tables promise the rest of the game.
#include <algorithm>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "content/data/item_tables.h"
#include "platform/record_limits.h"

namespace {

namespace content = pa::content;

// Loads the built-in tables afresh for each test. If loading fails, the fatal assertion in SetUp
// keeps the test body from running, so the bodies can read the tables without checking the report
// again. t().kinds runs parallel to t().items: the kind of items[i] is kinds[i], which is why some
// tests loop by index.
class ShippedItems : public ::testing::Test {
 protected:
  void SetUp() override {
    report_ = content::LoadBuiltInItemTables();
    ASSERT_TRUE(report_.ok());
  }
  const content::ItemTables& t() const { return report_.tables; }
  // Scans from the front and returns the first row with this id, or null if there is none. The
  // pointer leads into report_, so it holds only as long as the fixture does.
  const ItemMasterData* Find(int id) const {
    for (const auto& row : t().items) {
      if (row.itemID == id) return &row;
    }
    return nullptr;
  }

  content::ItemTablesReport report_;
};

// The backends refuse an item outside these from a player's client: every row must fit, or its
// owner's saves would all be refused.
TEST_F(ShippedItems, EveryRowFitsWhatTheBackendsStore) {
  for (const auto& row : t().items) {
    EXPECT_GE(row.itemID, 0);
    EXPECT_LE(row.itemID, pa::records::kItemIdMax) << row.itemID;
    EXPECT_GE(row.maxExp, 0) << row.itemID;
    EXPECT_LE(row.maxExp, pa::records::kItemExpMax) << row.itemID;
  }
}

TEST_F(ShippedItems, FrameRowsAreInPlace) {
  // Fatal, because front() and back() on an empty table would be undefined. Three is the least
  // that can hold the empty item, the starting weapon and item 800.
  ASSERT_GE(t().items.size(), 3u);
  EXPECT_EQ(t().items.front().itemID, 0);
  EXPECT_EQ(t().items.front().itemName, "") << "the empty item has no name";
  EXPECT_EQ(t().items.back().itemID, 800) << "last, so the item menu's box never hands it out";
  ASSERT_NE(Find(1), nullptr);
  EXPECT_FALSE(Find(1)->evol.empty()) << "the starting weapon leads somewhere";
}

TEST_F(ShippedItems, EnoughWeaponsOfEveryKind) {
  std::map<std::string, int> perKind;
  for (size_t i = 0; i < t().items.size(); ++i) {
    const int id = t().items[i].itemID;
    // Items 0 and 800 are left out, so neither can help a kind reach its minimum.
    if (id != 0 && id != 800) ++perKind[t().kinds[i]];
  }
  int weapons = 0;
  for (const char* kind : {"sword", "axe", "spear", "bow", "staff", "twin"}) {
    // The subscript gives 0 for a kind that has no row, so a missing kind fails here instead of
    // being passed over.
    EXPECT_GE(perKind[kind], 3) << kind;
    weapons += perKind[kind];
  }
  // Six kinds with three weapons each make only 18, so some kinds must have more than their
  // minimum.
  EXPECT_GE(weapons, 24);
}

TEST_F(ShippedItems, RowsAreSensibleAndNamedForTheArt) {
  std::set<std::string> icons;
  std::set<int> hitTypes;
  // Starts at 1 to pass over the empty item, which has no name. Item 800 is not passed over and
  // must meet the same rules.
  for (size_t i = 1; i < t().items.size(); ++i) {
    const auto& row = t().items[i];
    SCOPED_TRACE(row.itemName);
    EXPECT_FALSE(row.itemName.empty());
    EXPECT_GT(row.str, 0);
    EXPECT_GT(row.vit, 0);
    EXPECT_GE(row.maxExp, 500);
    EXPECT_GT(row.equipNo, 0);
    EXPECT_GT(row.speed, -0.5f);
    EXPECT_LE(row.speed, 0.5f);
    EXPECT_TRUE(icons.insert(row.iconPath).second) << "icon used twice: " << row.iconPath;
    // The art reads a weapon's kind from its name.
    const std::string& kind = t().kinds[i];
    // Searching backwards from position 0 can match only at the start: kind "sword" accepts
    // "sword_2_iron" and refuses "long_sword_2".
    EXPECT_EQ(row.iconPath.rfind(kind + "_", 0), 0u) << row.iconPath;
    // A bow has its model in the left path and leaves the other one empty; a twin names the same
    // model in both.
    const std::string& model = kind == "bow" ? row.weaponPathLeft : row.weaponPath;
    EXPECT_EQ(model, row.iconPath);
    if (kind == "twin") {
      EXPECT_EQ(row.weaponPathLeft, row.weaponPath);
    }
    if (kind == "bow") {
      EXPECT_EQ(row.weaponPath, "");
    }
    // Fatal, so that a motion which is no attack is never asked for its hit area type below.
    ASSERT_TRUE(content::IsAttackMotion(row.motionID)) << row.motionID;
    hitTypes.insert(content::HitAreaTypeOfMotion(row.motionID));
  }
  // The sets must be equal, so a type outside this list fails just as a missing one does.
  EXPECT_EQ(hitTypes, (std::set<int>{0, 2, 3, 4, 5, 6, 7, 8, 100}))
      << "every player attack type is carried by some weapon";
}

// Follows first targets from the starting weapon and checks that second targets are used too.
TEST_F(ShippedItems, EvolutionChainsGoTwoOrThreeDeep) {
  int deepest = 0;
  int withSecond = 0;
  for (const auto& row : t().items) {
    if (row.evol.size() >= 2) ++withSecond;
    int depth = 0;
    const ItemMasterData* at = &row;
    // Depth counts steps, not weapons: A to B to C gives 2. The walk ends at a row without
    // evolutions, at a target that has no row, or after ten steps. A loop such as A to B to A
    // never runs out by itself, so it reaches ten and fails the check below.
    while (at && !at->evol.empty() && depth < 10) {
      EXPECT_GT(at->evol[0].exp, 0);
      EXPECT_LE(at->evol[0].exp, at->maxExp) << at->itemName << ": unreachable evolution";
      if (at->evol.size() >= 2) {
        EXPECT_LE(at->evol[1].exp, at->maxExp) << at->itemName;
      }
      at = Find(at->evol[0].itemID);
      ++depth;
    }
    EXPECT_LT(depth, 10) << row.itemName << ": evolution loops";
    deepest = std::max(deepest, depth);
  }
  // Three steps mean a chain of four weapons.
  EXPECT_GE(deepest, 3);
  EXPECT_GE(withSecond, 4);
}

TEST_F(ShippedItems, RareWeaponsAreRareInTheZonbiBox) {
  int sum = 0;
  std::map<int, int> weight;
  for (const auto& row : t().zonbiPandora) {
    sum += row.drop;
    // Adds up, because the box may list one item in several rows.
    weight[row.ItemID] += row.drop;
  }
  ASSERT_GT(sum, 0);
  for (const auto& drop : t().eventDrops) {
    // At most one percent of the box, in whole numbers to avoid rounding: a sum of 5000 allows a
    // weight of 50.
    EXPECT_LE(weight[drop.dropItem] * 100, sum) << "boss weapon " << drop.dropItem;
  }
  // The strongest weapon in the box is at most a twentieth as likely as the most common one.
  int strongest = 0, strongestWeight = 0, common = 0;
  for (const auto& [id, w] : weight) {
    common = std::max(common, w);
    if (Find(id)->str > strongest) strongest = Find(id)->str, strongestWeight = w;
  }
  EXPECT_LE(strongestWeight * 20, common);
  // Counts entries, not weight, so item 800 fails here even if the box lists it with a drop of 0.
  EXPECT_EQ(weight.count(800), 0u);
}

TEST_F(ShippedItems, EventBossesDropTheirOwnWeapons) {
  ASSERT_FALSE(t().eventDrops.empty());
  ASSERT_NE(t().FindEventDrop(3), nullptr) << "boss 3 is the one debug builds always fight";
  for (const auto& drop : t().eventDrops) {
    // Both ends are shut out: 1 and 99 pass, 0 and 100 fail.
    EXPECT_GT(drop.dropPer, 0);
    EXPECT_LT(drop.dropPer, 100);
  }
  EXPECT_EQ(t().FindEventDrop(2), nullptr) << "template 2 is the zombie";
}

}  // namespace
