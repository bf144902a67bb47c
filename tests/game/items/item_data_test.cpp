/*
 * Checks what an owned item works out from its catalogue row and its stored numbers: attack and
 * defence, level, name, evolution, limit breaks and saving. Items come from the shared fixture,
 * whose rows supply the base values, experience caps and evolution targets. Tests of chance either
 * find out the draw beforehand and seed the generator again, or count successes over many
 * attempts. The last tests cover the empty item and stored ids that have no row.
 */
#include "game/items/item_data.h"

#include <cmath>
#include <stdexcept>

#include "items_fixture.h"

namespace {

// One row of inputs and the expected stat. In the formula below, exp gives L and option0 is G.
struct StatCase {
  int base, exp, option0, maxExp, expected;
};

// Hand-computed: base + trunc(float(L*base)*0.1f + float(G*base*maxExp)*0.0005f), L = exp/100.
// The last rows are where single-precision rounding decides: exact decimal arithmetic (and
// doubles) give one less or one more.
const StatCase kStatCases[] = {
    {10, 250, 1, 1000, 17},        // 10 + trunc(2 + 5)
    {10, 99, 0, 1000, 10},         // below level 1 and no limit break: the base value
    {10, 100, 0, 1000, 11},        // one level adds a tenth of the base
    {7, 100, 0, 1000, 7},          // 0.7 truncates away
    {7, 300, 0, 1000, 9},          // 2.1
    {5, 0, 3, 500, 8},             // 3 * 5 * 500 * 0.0005 = 3.75
    {0, 900, 9, 9999, 0},          // the empty item stays 0
    {12, 1000, 9, 1000, 78},       // 12 + trunc(12 + 54)
    {267, 8200, 3, 9999, 6461},    // float 6194.0, exactly 6193.9995
    {289, 700, 9, 9999, 13495},    // float 13206.0, exactly 13205.9995
    {1599, 700, 9, 9400, 70355},   // float 68756.99, exactly 68757 (B itself rounds)
    {1599, 4700, 9, 9400, 76751},  // the same, one level band higher
};

TEST_F(ItemsTest, AttackAndDefenceFollowTheSinglePrecisionFormula) {
  for (const auto& c : kStatCases) {
    SCOPED_TRACE(::testing::Message() << "base " << c.base << " exp " << c.exp << " option0 "
                                      << c.option0 << " maxExp " << c.maxExp);
    EXPECT_EQ(ItemStat(c.base, c.exp, c.option0, c.maxExp), c.expected);
    // vit is set to twice str, so a getter that read the wrong field would give a different result
    // wherever base is not 0.
    ItemMasterData row = Row(9, "x", c.base, c.base * 2, c.maxExp);
    ItemData item;
    item.master = &row;
    item.exp = c.exp;
    item.option0 = c.option0;
    EXPECT_EQ(item.ATK(), c.expected);
    EXPECT_EQ(item.DEF(), ItemStat(c.base * 2, c.exp, c.option0, c.maxExp)) << "DEF reads vit";
  }
}

TEST_F(ItemsTest, LevelNameAndExperienceCap) {
  struct Case {
    int exp, option0, level;
    const char* name;
  };
  // The level comes from exp / 100, but the suffix of the name comes from option0: 250 experience
  // with option0 3 is level 2 and reads "Blade+3". With option0 0 there is no suffix at all.
  for (const Case& c : {Case{0, 0, 0, "Blade"}, Case{99, 0, 0, "Blade"}, Case{100, 1, 1, "Blade+1"},
                        Case{250, 3, 2, "Blade+3"}, Case{999, 9, 9, "Blade+9"}}) {
    ItemData item = Owned(1, c.exp, c.option0);
    EXPECT_EQ(item.Level(), c.level) << c.exp;
    EXPECT_EQ(item.ItemName(), c.name);
    EXPECT_EQ(item.GenkaiLevel(), c.option0);
  }

  ItemData item = Owned(1, 990);
  EXPECT_FALSE(item.IsLevelMax());
  item.AddExp(10);  // lands exactly on the cap
  EXPECT_EQ(item.exp, 1000);
  EXPECT_TRUE(item.IsLevelMax());
  // Experience past the row's maxExp of 1000 is cut off, not carried over.
  item.AddExp(5000);
  EXPECT_EQ(item.exp, 1000);
  item.AddExp(-1200);  // no lower bound
  EXPECT_EQ(item.exp, -200);
}

TEST_F(ItemsTest, EvolutionOfferedFromTheTargetsExperienceAndStartsAfresh) {
  // Row 1 evolves to item 2 from 500 experience and to item 3 from 800, so 499 is one short of the
  // first.
  ItemData item = Owned(1, 499, 4);
  item.option1 = 7;
  item.option2 = 8;
  EXPECT_FALSE(item.IsEvolFirst());
  item.EvolFirst();
  EXPECT_EQ(item.master, Master(1)) << "not yet offered: nothing changes";
  EXPECT_EQ(item.exp, 499);

  item.exp = 500;  // exactly the first target's experience
  EXPECT_TRUE(item.IsEvolFirst());
  EXPECT_FALSE(item.IsEvolSecond());
  EXPECT_EQ(item.EvolFirstID(), 2);
  EXPECT_EQ(item.EvolSecondID(), 3);
  EXPECT_EQ(item.EvolFirstMaster(), Master(2));
  EXPECT_EQ(item.EvolSecondMaster(), Master(3));
  item.EvolFirst();
  EXPECT_EQ(item.master, Master(2));
  // Evolving resets experience and the limit break count, while option1 and option2 pass to the
  // new form.
  EXPECT_EQ(item.exp, 0);
  EXPECT_EQ(item.option0, 0);
  EXPECT_EQ(item.option1, 7);
  EXPECT_EQ(item.option2, 8);

  // 800 reaches both thresholds, so both targets are on offer and the second can be taken without
  // the first.
  ItemData both = Owned(1, 800, 2);
  EXPECT_TRUE(both.IsEvolFirst());
  EXPECT_TRUE(both.IsEvolSecond());
  both.EvolSecond();
  EXPECT_EQ(both.master, Master(3));
  EXPECT_EQ(both.exp, 0);
  EXPECT_EQ(both.option0, 0);
}

TEST_F(ItemsTest, RowsWithTooFewTargetsOfferNothingAndTheirIdsAreOutOfRange) {
  ItemData none = Owned(4, 3000);
  EXPECT_FALSE(none.IsEvolFirst());
  EXPECT_FALSE(none.IsEvolSecond());
  // The evolution calls do nothing when there is no target, but the id getters throw, so callers
  // should ask IsEvolFirst or IsEvolSecond before reading an id.
  none.EvolFirst();
  none.EvolSecond();
  EXPECT_EQ(none.master, Master(4));
  EXPECT_EQ(none.exp, 3000);
  EXPECT_THROW(none.EvolFirstID(), std::out_of_range);

  // Row 2 has a single target at 1500 experience, so the first choice is open and the second does
  // not exist.
  ItemData one = Owned(2, 2000);
  EXPECT_TRUE(one.IsEvolFirst());
  EXPECT_FALSE(one.IsEvolSecond());
  EXPECT_THROW(one.EvolSecondID(), std::out_of_range);
  one.EvolSecond();
  EXPECT_EQ(one.master, Master(2));
}

TEST_F(ItemsTest, LimitBreakChanceByCount) {
  // The chance falls by 10 for each break down to 10 at the fifth, then stays there. At 9 breaks
  // GenkaiUpPer still gives 10, so only IsGenkaiUp tells that the limit is reached.
  const int kPer[] = {60, 50, 40, 30, 20, 10, 10, 10, 10, 10};
  for (int option0 = 0; option0 <= 9; ++option0) {
    ItemData item = Owned(1, 0, option0);
    EXPECT_EQ(item.GenkaiUpPer(), kPer[option0]) << option0;
    EXPECT_EQ(item.IsGenkaiUp(), option0 < 9) << option0;
  }
}

// Whatever the draw, success is exactly "draw < GenkaiUpPer", and failure leaves the empty item.
TEST_F(ItemsTest, LimitBreakSucceedsExactlyBelowTheChance) {
  for (int option0 : {0, 3, 5, 8}) {
    for (int seed = 0; seed < 200; ++seed) {
      // The draw is found first, then the same seed is set again just before GenkaiUp so that it
      // meets that same number. Another draw between the two would break the match.
      const int r = DrawAfterSeed(seed, 0, 100);
      ItemData item = Owned(2, 700, option0);
      item.option1 = 1;
      item.option2 = 2;
      const int per = item.GenkaiUpPer();
      pa::Random::InitState(seed);
      item.GenkaiUp();
      // With option0 3 the chance is 30, so a draw of 29 succeeds and a draw of 30 fails.
      if (r < per) {
        EXPECT_EQ(item.option0, option0 + 1);
        EXPECT_EQ(item.master, Master(2));
        EXPECT_EQ(item.exp, 700) << "a limit break keeps the experience";
      } else {
        EXPECT_EQ(item.master, Master(0));
        EXPECT_EQ(item.exp, 0);
        EXPECT_EQ(item.option0, 0);
        EXPECT_EQ(item.option1, 0);
        EXPECT_EQ(item.option2, 0);
      }
    }
  }
}

// The success rate over many attempts stays within four standard deviations of the chance.
TEST_F(ItemsTest, LimitBreakSuccessRateMatchesTheChance) {
  // The seed is fixed once for the whole test, so the counts are the same on every run.
  pa::Random::InitState(12345);
  const int kTrials = 20000;
  for (int option0 : {0, 1, 2, 3, 4, 7}) {
    ItemData probe = Owned(1, 0, option0);
    const double p = probe.GenkaiUpPer() / 100.0;
    int successes = 0;
    for (int i = 0; i < kTrials; ++i) {
      ItemData item = Owned(1, 0, option0);
      item.GenkaiUp();
      // A failure resets option0 to 0, which can never equal option0 + 1, so this counts successes
      // only.
      if (item.option0 == option0 + 1) ++successes;
    }
    // Standard deviation of a binomial count. For option0 0, p is 0.6 and sigma is about 69, so
    // 12000 successes may be off by about 277.
    const double sigma = std::sqrt(kTrials * p * (1 - p));
    EXPECT_NEAR(successes, kTrials * p, 4 * sigma) << "option0 " << option0;
  }
}

TEST_F(ItemsTest, ClearGivesTheCataloguesEmptyItem) {
  ItemData item = Owned(3, 1500, 4);
  item.option1 = 5;
  item.option2 = 6;
  item.Clear();
  EXPECT_EQ(item.master, Master(0));
  EXPECT_EQ(item.exp + item.option0 + item.option1 + item.option2, 0);
}

TEST_F(ItemsTest, FreshItemHasABlankRowOfItsOwn) {
  ItemData item;
  // master is set from the start, so the getters work on an item that has never been given a
  // catalogue row.
  ASSERT_NE(item.master, nullptr);
  EXPECT_NE(item.master, Master(0)) << "not the catalogue's row";
  EXPECT_EQ(item.master->itemID, 0);
  EXPECT_EQ(item.ATK(), 0);
  EXPECT_EQ(item.ItemName(), "");
}

// A stored id this catalogue lacks shows as a free slot and is written back unchanged until the
// slot changes.
TEST_F(ItemsTest, StoredIdWithoutARowKeepsItsIdUntilTheSlotChanges) {
  ItemData known;
  // The arguments are the item id, exp, option0, option1 and option2, in that order.
  known.LoadStored(2, 300, 1, 4, 5);
  EXPECT_EQ(known.master, Master(2));
  EXPECT_EQ(known.StoredItemID(), 2);
  EXPECT_EQ(known.option1, 4);

  ItemData missing;
  missing.LoadStored(777, 300, 2, 0, 0);
  // master and the stored id part ways here: the game sees the empty item, while saving still
  // yields 777.
  EXPECT_EQ(missing.master, Master(0)) << "treated as the empty item";
  EXPECT_EQ(missing.StoredItemID(), 777);
  EXPECT_EQ(missing.exp, 300) << "the stored numbers stay as they were";
  EXPECT_EQ(missing.option0, 2);

  // One way of changing a slot, and the id that must be saved afterwards in place of 777.
  struct Change {
    const char* name;
    void (*apply)(ItemData&, const ItemsTest&);
    int savedID;
  };
  // The "filled" case assigns master directly, without calling any ItemData method, and the kept
  // id must give way even so.
  const Change changes[] = {
      {"cleared", [](ItemData& i, const ItemsTest&) { i.Clear(); }, 0},
      {"filled", [](ItemData& i, const ItemsTest& t) { i.master = t.Master(3); }, 3},
      {"limit break lost",
       [](ItemData& i, const ItemsTest&) {
         i.option0 = 9;  // 10 percent: seed for a failure
         // The loop has no upper bound, but nine draws in ten are 10 or more, so a failing seed
         // turns up almost at once. Setting it again makes the next GenkaiUp fail.
         for (int seed = 0;; ++seed) {
           if (DrawAfterSeed(seed, 0, 100) >= 10) {
             pa::Random::InitState(seed);
             break;
           }
         }
         i.GenkaiUp();
       },
       0},
      {"reloaded", [](ItemData& i, const ItemsTest&) { i.LoadStored(1, 0, 0, 0, 0); }, 1},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    ItemData item;
    item.LoadStored(777, 300, 2, 0, 0);
    c.apply(item, *this);
    EXPECT_EQ(item.StoredItemID(), c.savedID);
  }
}

}  // namespace
