// The item menu, the ranking board and the push listener played in the real arena program on
// the embedded backend, with the backend seeded and read through the operators' own API.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/arena_process.h"
#include "platform/engine.h"
#include "services/cloud/cloud_admin.h"

namespace {

namespace fs = std::filesystem;
using pa::cloud::Json;

using pa::e2e::ArenaProcess;
using namespace std::chrono_literals;

// One arena run, its script fed from the test, so a test can act from outside (as an operator
// does) while the game runs. `realtime`: frames paced to the wall clock, for runs that meet the
// room server.
pa::e2e::ArenaOptions Listening(const std::vector<std::string>& env, bool realtime = false) {
  pa::e2e::ArenaOptions options{.args = {"--room", "127.0.0.1:0"}, .env = env, .listening = true};
  if (realtime) options.args.push_back("--realtime");
  return options;
}

constexpr const char* kItem = "Canvas/MainMenu/Menus/ItemMenu";
constexpr const char* kRank = "Canvas/MainMenu/Menus/RankMenu/Board";
// The menu scene counts as reached once its controller took the cover down.
constexpr const char* kReachMenu =
    "expect-scene title 5\n"
    "tap Canvas/Screen\n"
    "expect-scene setting 15\n"
    "expect-active AppManager/LoadCanvas/Raycast false 15\n";

class MenusE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "arena-menus-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dataDir = pattern;
    // The first start makes the character "Hero".
    ArenaProcess first(dataDir, "", Listening(kNoAds));
    first.Send(
        "expect-scene title 5\ntap Canvas/Screen\nexpect-scene create 15\n"
        "expect-active AppManager/LoadCanvas/Raycast false 5\ntype Canvas/NameField Hero\n"
        "expect-scene setting 15\n");
    ASSERT_EQ(first.Finish(60s), 0) << first.Output();
    std::string error;
    admin = pa::cloud::CloudAdmin::Embedded(dataDir.string(), error);
    ASSERT_TRUE(admin) << error;
  }
  void TearDown() override {
    admin.reset();
    std::error_code ignored;
    fs::remove_all(dataDir, ignored);
  }

  Json Hero() {
    std::vector<Json> players;
    EXPECT_FALSE(admin->ShowPlayer("Hero", players));
    EXPECT_EQ(players.size(), 1u);
    return players.empty() ? Json() : players[0];
  }
  void SetItem(int slot, int id, int exp, int option0) {
    const Json item = Hero()["items"][slot];
    ASSERT_FALSE(admin->Update("item", item["objectId"],
                               {{"item_id", id}, {"exp", exp}, {"option0", option0}}));
  }
  void AddPlayer(const std::string& name, int level) {
    std::string id;
    pa::CloudAcl acl;
    acl.publicRead = true;
    ASSERT_FALSE(admin->Create(
        "player", {{"userName", "u-" + name}, {"playerName", name}, {"level", level}, {"exp", 0}},
        acl, id));
  }
  static std::string Expect(const std::string& path, const std::string& text) {
    return "expect-text " + path + " \"" + text + "\" 5\n";
  }
  // Script lines, each ended by a line break.
  static std::string Lines(std::initializer_list<std::string> lines) {
    std::string script;
    for (const std::string& line : lines)
      script += line.ends_with('\n') ? line : line + "\n";
    return script;
  }

  const std::vector<std::string> kNoAds = {"PA_ADS_PRIMARY_FILL=0", "PA_ADS_FALLBACK_FILL=0"};
  fs::path dataDir;
  std::unique_ptr<pa::cloud::CloudAdmin> admin;
};

TEST_F(MenusE2E, EquipDiscardPandoraAndLimitBreaksAreStoredInTheBackend) {
  SetItem(3, 2, 450, 1);  // 鉄の剣+1
  SetItem(2, 3, 100, 0);
  SetItem(4, 2, 0, 5);  // two items at a 10 % chance
  SetItem(5, 4, 0, 5);
  // Seeds whose first draw (0 to 99) lets a break at 10 % hold, and one that does not.
  auto firstDraw = [](int seed) {
    pa::Random::InitState(seed);
    return pa::Random::Range(0, 100);
  };
  int holds = 1, fails = 1;
  while (firstDraw(holds) >= 10)
    ++holds;
  while (firstDraw(fails) < 10)
    ++fails;
  const std::string item = std::string(kItem) + "/";
  const std::string yes = "tap Canvas/Dialog/Panel/Yes";
  ArenaProcess run(dataDir, "",
                   Listening({"PA_ADS_PRIMARY_FILL=1", "PA_ADS_PRIMARY_RELOAD=0",
                              "PA_ADS_FALLBACK_FILL=0", "PA_ADS_SEED=7"}));
  run.Send(Lines({kReachMenu, "tap Canvas/MainMenu/Tabs/Tab1/Button", "wait 0.5",
                  Expect(item + "Status/Name", "木の剣"),
                  "expect-active " + item + "Status/EquipButton false",
                  // Equip from slot 3: the two swap and slot 0 is shown.
                  "tap " + item + "Slot3", Expect(item + "Status/Name", "鉄の剣+1"),
                  "tap " + item + "Status/EquipButton", Expect(item + "Status/Name", "鉄の剣+1"),
                  "expect-active " + item + "Status/EquipButton false",
                  // Discard slot 2: it becomes a free slot with the Pandora panel.
                  "tap " + item + "Slot2", "tap " + item + "Status/RemoveButton",
                  Expect("Canvas/Dialog/Panel/Message", "アイテムを捨てますか"), yes,
                  "expect-active " + item + "Pandora true 2",
                  // A skipped video gives nothing.
                  "tap " + item + "Pandora/PandoraButton", yes, "expect-active AdsOverlay true 5",
                  "wait 5.5", "tap AdsOverlay/Skip", "expect-active AdsOverlay false 5", "wait 1",
                  "expect-active " + item + "Pandora true",
                  // A video watched to the end fills the slot.
                  "tap " + item + "Pandora/PandoraButton", yes, "expect-active AdsOverlay true 5",
                  "wait 15.5", "tap AdsOverlay/Close", "expect-active " + item + "Status true 5",
                  // A limit break that holds, and one that destroys the item.
                  "tap " + item + "Slot4", "tap " + item + "Status/GenkaiButton",
                  Expect("Canvas/Dialog/Panel/Message",
                         "成功確率10%で限界突破しますか。失敗した場合、消滅します。"),
                  "seed " + std::to_string(holds), yes, Expect(item + "Status/Name", "鉄の剣+6"),
                  "tap " + item + "Slot5", "tap " + item + "Status/GenkaiButton",
                  "seed " + std::to_string(fails), yes, "expect-active " + item + "Pandora true 2",
                  "wait 1", "expect-active " + item + "SaveNotice false"}));
  ASSERT_EQ(run.Finish(60s), 0) << run.Output();

  const Json hero = Hero();
  const Json& items = hero["items"];
  EXPECT_EQ(items[0]["item_id"], 2);
  EXPECT_EQ(items[0]["exp"], 450);
  EXPECT_EQ(items[0]["option0"], 1);
  EXPECT_EQ(items[3]["item_id"], 1);
  EXPECT_EQ(items[3]["option0"], 0);
  EXPECT_NE(items[2]["item_id"], 0) << "the box's item is stored";
  EXPECT_NE(items[2]["item_id"], 800) << "never the debug row";
  EXPECT_EQ(items[2]["exp"], 0);
  EXPECT_EQ(items[4]["item_id"], 2);
  EXPECT_EQ(items[4]["option0"], 6) << "the break held";
  EXPECT_EQ(items[5]["item_id"], 0) << "the break failed and the item is gone";
  EXPECT_EQ(items[5]["option0"], 0);
  for (int slot : {1, 6})
    EXPECT_EQ(items[slot]["item_id"], 0) << "slot " << slot;
}

TEST_F(MenusE2E, RankingPushListenerAndNotificationsFromTheOperator) {
  AddPlayer("Taro", 25);
  AddPlayer("Hanako", 5);
  const std::string rank = kRank;
  {
    // Three players: lines 0 to 2, the rest as the board started.
    ArenaProcess run(dataDir, "", Listening(kNoAds));
    run.Send(std::string(kReachMenu) + "tap Canvas/MainMenu/Tabs/Tab2/Button\n" +
             Expect(rank + "/Row0/Line", " 1.  Lv  25  Taro") +
             Expect(rank + "/Row1/Line", " 2.  Lv   5  Hanako") +
             Expect(rank + "/Row2/Line", " 3.  Lv   1  Hero") +
             Expect(rank + "/Row0/Level", "Lv 25") + Expect(rank + "/Row1/Name", "Hanako"));
    ASSERT_TRUE(run.WaitFor("ok expect-text " + rank + "/Row1/Name", 30s)) << run.Output();
    // Seventeen more join; within the hour the board keeps what it shows.
    for (int i = 0; i < 17; ++i)
      AddPlayer("P" + std::to_string(i + 1), 100 - i);
    run.Send(
        "tap Canvas/MainMenu/Tabs/Tab0/Button\nwait 1\ntap Canvas/MainMenu/Tabs/Tab2/Button\n"
        "wait 1\n" +
        Expect(rank + "/Row0/Line", " 1.  Lv  25  Taro") + "expect-text " + rank +
        "/Row3/Line \"\"\n");
    ASSERT_EQ(run.Finish(60s), 0) << run.Output();
  }

  // A new menu scene asks again. Through a game and back the scene holding the push listener
  // loads twice, and each event is still logged once. The game meets its room server, so this
  // run keeps to the wall clock.
  ArenaProcess run(dataDir, "", Listening(kNoAds, true));
  run.Send(std::string(kReachMenu) + "tap Canvas/MainMenu/Tabs/Tab2/Button\n" +
           Expect(rank + "/Row0/Line", " 1.  Lv 100  P1") +
           Expect(rank + "/Row9/Line", "10.  Lv  91  P10") +
           "tap Canvas/MainMenu/Tabs/Tab0/Button\nwait 1\n"
           "tap Canvas/MainMenu/Menus/TopMenu/BattleButton\nexpect-scene game 5\n"
           "expect-active Canvas/NamePlates/NamePlate(Clone) true 10\n"
           "tap Canvas/ReturnButton\nexpect-scene setting 5\n"
           "expect-active AppManager/LoadCanvas/Raycast false 15\n");
  // Back in the menu: the second time its cover came down.
  ASSERT_TRUE(run.WaitFor("ok expect-active AppManager/LoadCanvas/Raycast false", 60s, 2))
      << run.Output();
  ASSERT_FALSE(admin->SendPush("maintenance at five"));
  run.Send("wait 3\n");
  EXPECT_TRUE(run.WaitFor("OnNotificationReceived", 20s)) << run.Output();
  ASSERT_EQ(run.Finish(60s), 0) << run.Output();
  EXPECT_EQ(run.Count("OnRegistrationSucceeded"), 1) << run.Output();
  EXPECT_EQ(run.Count("OnNotificationReceived"), 1) << run.Output();
}

}  // namespace
