/*
 * Tests the ranking menu in two parts: the text of a single line as a plain function, and the menu
 * against a fake cloud that remembers its query. The menu tests save players, open the menu and
 * step frames until the answer is in the lines. A query is counted when it is made, so its number
 * can be checked right after Open. The hourly limit runs on game time, which StepSeconds moves
 * forward.
 */
#include "game/menus/rank_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/runtime.h"
#include "support/fake_cloud.h"

namespace {

TEST(RankLine, RankInTwoLevelInThreeAndTheWholeName) {
  struct Case {
    int rank;
    std::int64_t level;
    const char* name;
    const char* line;
  };
  // The widths are minimums: level 5 is padded to "  5", while 1000 and rank 123 take the room
  // they need and push the rest to the right.
  for (Case c :
       {Case{1, 25, "Taro", " 1.  Lv  25  Taro"}, Case{10, 5, "Hanako", "10.  Lv   5  Hanako"},
        Case{3, 1000, "ゆうしゃ", " 3.  Lv 1000  ゆうしゃ"},
        Case{123, 7, "a very long player name", "123.  Lv   7  a very long player name"},
        Case{2, 0, "", " 2.  Lv   0  "}}) {
    EXPECT_EQ(RankMenu::RankLine(c.rank, c.level, c.name), c.line);
  }
}

// Remembers the query it was asked.
class QueryCloud : public FakeCloud {
 public:
  void Find(const pa::CloudQuery& query, FindCallback done) override {
    // Keeps a copy, since the test reads the query after the call has returned.
    lastQuery = query;
    FakeCloud::Find(query, std::move(done));
  }
  std::optional<pa::CloudQuery> lastQuery;
};

class RankMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pa::InstallServices({.cloud = &cloud});
    runtime = std::make_unique<pa::Runtime>();
    // The fake answers when pumped, so without this no ranking would ever arrive.
    runtime->AddPump([this] { cloud.Pump(); });
    pa::GameObject* root = pa::GameObject::CreateUI("RankMenu");
    root->SetActive(false);
    menu = root->AddComponent<RankMenu>();
    for (int i = 0; i < RankMenu::RANK_MAX; ++i) {
      auto* line = pa::GameObject::CreateUI("Line", root->transform())->AddComponent<pa::Text>();
      // The dash marks a line the menu has not written.
      line->SetText("-");
      menu->textList.emplace_back(line);
    }
    root->SetActive(true);
  }
  void TearDown() override {
    // The menu and the pump both use the cloud member, so the runtime goes first.
    runtime.reset();
    pa::InstallServices({});
  }
  // Players in the order the backend returns them for the ranking's query.
  void AddPlayers(int count) {
    for (int i = 0; i < count; ++i) {
      auto player = pa::CloudObject::Create("player");
      player->Set("playerName", "P" + std::to_string(i + 1));
      // Levels fall by 3 per player: the first has 100, the tenth 100 - 27 = 73.
      player->Set("level", 100 - 3 * i);
      cloud.Save(player, nullptr);
    }
    // Completes the saves now, so the players are stored before a menu asks.
    cloud.Pump();
  }
  std::string Line(int i) { return menu->textList[static_cast<std::size_t>(i)]->text(); }
  int Queries() { return cloud.calls[FakeCloud::Op::Find]; }
  bool Shown() const { return menu->gameObject()->activeInHierarchy(); }

  QueryCloud cloud;
  std::unique_ptr<pa::Runtime> runtime;
  RankMenu* menu = nullptr;
};

TEST_F(RankMenuTest, TheFirstOpeningAsksAndFillsTheLinesOfThePlayersFound) {
  AddPlayers(3);
  EXPECT_FALSE(Shown());
  menu->Open();
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Queries(), 1);
  runtime->StepFrames(2);
  EXPECT_EQ(Line(0), " 1.  Lv 100  P1");
  EXPECT_EQ(Line(1), " 2.  Lv  97  P2");
  EXPECT_EQ(Line(2), " 3.  Lv  94  P3");
  for (int i = 3; i < RankMenu::RANK_MAX; ++i)
    EXPECT_EQ(Line(i), "-") << "line " << i << " keeps its text";
}

TEST_F(RankMenuTest, AskingIsLimitedToOnceAnHourOfGameTime) {
  AddPlayers(12);
  menu->Open();
  runtime->StepFrames(2);
  EXPECT_EQ(Line(9), "10.  Lv  73  P10");
  menu->Close();
  runtime->StepSeconds(1800);
  menu->Open();
  EXPECT_EQ(Queries(), 1) << "within the hour the lines stay as they are";
  EXPECT_EQ(Line(0), " 1.  Lv 100  P1");
  // 1800 + 1801 seconds is one past the hour since the answer. The opening halfway must not start
  // the hour anew, or this one would not ask.
  runtime->StepSeconds(1801);
  menu->Open();
  EXPECT_EQ(Queries(), 2);
}

TEST_F(RankMenuTest, AFailedQueryLeavesTheLinesAndTheNextOpeningAsksAgain) {
  AddPlayers(2);
  cloud.FailAlways(FakeCloud::Op::Find);
  menu->Open();
  runtime->StepFrames(2);
  EXPECT_EQ(Line(0), "-");
  cloud.failWhen.clear();
  menu->Open();
  EXPECT_EQ(Queries(), 2);
  runtime->StepFrames(2);
  EXPECT_EQ(Line(0), " 1.  Lv 100  P1");
}

TEST_F(RankMenuTest, TheQueryAsksForTheTenHighestLevels) {
  menu->Open();
  ASSERT_TRUE(cloud.lastQuery);
  EXPECT_EQ(cloud.lastQuery->className(), "player");
  EXPECT_EQ(cloud.lastQuery->orderDescending(), "level");
  EXPECT_EQ(cloud.lastQuery->limit(), 10);
  // Without conditions no player is left out of the ranking.
  EXPECT_TRUE(cloud.lastQuery->conditions().empty());
}

}  // namespace
