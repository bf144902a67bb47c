#include "game/items/pandora_master.h"

#include <map>
#include <set>
#include <vector>

#include "items_fixture.h"

namespace {

class PandoraTest : public ItemsTest {
 protected:
  PandoraMaster* Table(std::vector<PandoraData> rows) {
    auto* table = holder->AddComponent<PandoraMaster>();
    table->pandoraList = std::move(rows);
    return table;
  }

  // Checks the result for every draw that the seeds give against `expected` by draw, and that
  // every draw from 0 to sum - 1 came up.
  void ExpectWalk(const PandoraMaster& table, const std::vector<int>& expected) {
    const int sum = static_cast<int>(expected.size());
    std::set<int> seen;
    for (int seed = 0; seed < 500; ++seed) {
      const int r = DrawAfterSeed(seed, 0, sum);
      pa::Random::InitState(seed);
      EXPECT_EQ(table.GetItemIDByRandom(), expected[r]) << "draw " << r;
      seen.insert(r);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), sum) << "some draws never came up";
  }
};

TEST_F(PandoraTest, DrawsWalkTheRowsByWeight) {
  ExpectWalk(*Table({{10, 3}, {20, 1}}), {10, 10, 10, 20});
  // A first row of weight 0 is never chosen; ties go by list order alone.
  ExpectWalk(*Table({{7, 0}, {8, 2}, {9, 0}, {10, 1}, {8, 2}}), {8, 8, 10, 8, 8});
}

TEST_F(PandoraTest, NoWeightGivesOne) {
  for (const auto& rows : std::vector<std::vector<PandoraData>>{{}, {{5, 0}, {6, 0}}}) {
    EXPECT_EQ(Table(rows)->GetItemIDByRandom(), 1);
  }
}

TEST_F(PandoraTest, DebugBuildAlwaysGivesEightHundredWithoutADraw) {
  PandoraMaster* table = Table({{10, 1}});
  AppManager::IsDebug = true;
  pa::Random::InitState(3);
  EXPECT_EQ(table->GetItemIDByRandom(), 800);
  const int next = pa::Random::Range(0, 1 << 30);
  EXPECT_EQ(next, DrawAfterSeed(3, 0, 1 << 30)) << "the generator was not advanced";
}

TEST_F(PandoraTest, RowsComeOutInProportionToTheirWeights) {
  PandoraMaster* table = Table({{10, 70}, {20, 25}, {30, 5}});
  pa::Random::InitState(99);
  std::map<int, int> counts;
  const int kDraws = 20000;
  for (int i = 0; i < kDraws; ++i)
    ++counts[table->GetItemIDByRandom()];
  EXPECT_NEAR(counts[10], 14000, 4 * 65);  // four standard deviations
  EXPECT_NEAR(counts[20], 5000, 4 * 62);
  EXPECT_NEAR(counts[30], 1000, 4 * 31);
  EXPECT_EQ(counts.size(), 3u);
}

}  // namespace
