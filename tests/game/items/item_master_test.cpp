/*
 * Checks how catalogue rows are found by id and picked at random. Lookups return pointers into the
 * catalogue's own list, so the tests compare addresses as well as ids. The random tests run over
 * many seeds and collect the rows that came up, which shows both what can be chosen and what
 * cannot.
 */
#include "game/items/item_master.h"

#include <set>

#include "items_fixture.h"

namespace {

TEST_F(ItemsTest, LookupGivesTheFirstRowOfAnIdOrNull) {
  // The duplicate of id 2 goes to the end, so the lookup must stop at index 2. The row is looked
  // up after the push because growing the vector can move its rows.
  catalogue->itemMasterList.push_back(Row(2, "Second Great Blade"));
  const ItemMasterData* row = catalogue->GetMasterByItemID(2);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->itemName, "Great Blade");
  EXPECT_EQ(row, &catalogue->itemMasterList[2]);
  EXPECT_EQ(catalogue->GetMasterByItemID(99), nullptr);
  EXPECT_EQ(catalogue->GetMasterByItemID(-1), nullptr);
}

TEST_F(ItemsTest, SingletonFindsTheManagerAndItemsReachTheCatalogueThroughIt) {
  EXPECT_EQ(AppManager::Instance(), app);
  ItemData item = Owned(3, 100);
  item.Clear();
  EXPECT_EQ(item.master, Master(0));
}

TEST_F(ItemsTest, RandomRowWithOneOrTwoRows) {
  for (int seed = 0; seed < 50; ++seed) {
    pa::Random::InitState(seed);
    // The upper bound of the draw is count - 1 and is itself excluded, so two rows leave only
    // index 0. From the second seed on, this grows the list of one by a default row.
    catalogue->itemMasterList.resize(2);
    EXPECT_EQ(catalogue->GetRandom(), &catalogue->itemMasterList[0])
        << "two rows: always the first";
    catalogue->itemMasterList.resize(1);
    EXPECT_EQ(catalogue->GetRandom(), &catalogue->itemMasterList[0]) << "one row: that row";
  }
  catalogue->itemMasterList.clear();
  EXPECT_EQ(catalogue->GetRandom(), nullptr);
}

TEST_F(ItemsTest, RandomRowIsTheDrawsIndexAndNeverTheLastRow) {
  const int count = static_cast<int>(catalogue->itemMasterList.size());  // 5 rows
  std::set<int> seen;
  for (int seed = 0; seed < 400; ++seed) {
    const int r = DrawAfterSeed(seed, 0, count - 1);
    pa::Random::InitState(seed);
    const ItemMasterData* row = catalogue->GetRandom();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row, &catalogue->itemMasterList[r]);
    // Subtracting the start of the list turns the row pointer back into its index.
    seen.insert(static_cast<int>(row - catalogue->itemMasterList.data()));
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3})) << "every row but the last, the empty item too";
}

TEST_F(ItemsTest, RandomItemIsEveryRealRowButTheLastAndNeverTheEmptyItem) {
  std::set<int> seen;  // rows 0 (empty) to 4 (the last)
  for (int seed = 0; seed < 400; ++seed) {
    pa::Random::InitState(seed);
    const ItemMasterData* row = catalogue->GetRandomItem();
    ASSERT_NE(row, nullptr);
    seen.insert(row->itemID);
  }
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));

  struct Case {
    std::vector<int> ids;
    int expected;  // -1: none
  };
  // The last row is left out unless it is the only one: {0, 800} has nothing left once the empty
  // item is barred too, {7} gives 7, and {0, 5, 800} leaves just 5.
  for (const Case& c :
       {Case{{0, 800}, -1}, Case{{0}, -1}, Case{{}, -1}, Case{{7}, 7}, Case{{0, 5, 800}, 5}}) {
    catalogue->itemMasterList.clear();
    for (int id : c.ids)
      catalogue->itemMasterList.push_back(Row(id, "row"));
    const ItemMasterData* row = catalogue->GetRandomItem();
    EXPECT_EQ(row ? row->itemID : -1, c.expected) << c.ids.size() << " rows";
  }
}

}  // namespace
