// The Event mode as players reach it: the real arena, headless, scripted, with every player's
// data folder apart and one embedded backend shared through --cloud-dir.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/arena_process.h"
#include "services/cloud/cloud_admin.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exitCode = -1;
  std::string output;  // the driver's lines and the game's log

  bool Has(const std::string& needle) const { return output.find(needle) != std::string::npos; }
};

class EventE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp.path().empty());
    cloudDir = temp.path() / "cloud";
  }

  // One run of the player whose data folder is PLAYER in the test's folder.
  RunResult Play(const std::string& player, const std::string& script, bool realtime = false) {
    const fs::path dir = temp.path() / player;
    fs::create_directories(dir);
    std::vector<std::string> args = {"--room", "127.0.0.1:0", "--cloud-dir", cloudDir.string()};
    if (realtime) args.push_back("--realtime");
    pa::e2e::ArenaProcess run(dir, script, args);
    RunResult result;
    result.exitCode = run.Wait(std::chrono::seconds(120));
    result.output = run.Output();
    return result;
  }

  std::unique_ptr<pa::cloud::CloudAdmin> Admin() {
    std::string error;
    auto admin = pa::cloud::CloudAdmin::Embedded(cloudDir.string(), error);
    EXPECT_TRUE(admin) << error;
    return admin;
  }
  void SetEveryBossHp(std::int64_t hp) {
    auto admin = Admin();
    ASSERT_TRUE(admin);
    std::vector<pa::cloud::Json> bosses;
    ASSERT_FALSE(admin->ListBosses(bosses));
    for (const auto& boss : bosses)
      ASSERT_FALSE(admin->RefillBoss(boss["objectId"].get<std::string>(), hp));
  }

  pa::e2e::TempDir temp;
  fs::path cloudDir;
};

// From the title through a new character to the Event tab.
std::string ToEventMenu(const std::string& name) {
  return pa::e2e::FirstStartToMenu(name) +
         "tap Canvas/MainMenu/Tabs/Tab3/Button\n"
         "expect-active Canvas/MainMenu/Menus/EventMenu true\n";
}
constexpr const char* kMenu = "Canvas/MainMenu/Menus/EventMenu/";

TEST_F(EventE2E, TheMenuOffersTheBattleOnlyWhileABossOfTheSharedBackendLives) {
  const RunResult first =
      Play("alpha", ToEventMenu("Alpha") + "expect-active " + kMenu +
                        "BattleButton true 5\nexpect-active " + kMenu + "ErrorText false\n");
  ASSERT_EQ(first.exitCode, 0) << first.output;
  // The backend lives in the shared folder, the account in the player's own.
  EXPECT_TRUE(fs::exists(cloudDir / "cloud.sqlite3"));
  EXPECT_FALSE(fs::exists(temp.path() / "alpha" / "cloud.sqlite3"));
  EXPECT_TRUE(fs::exists(temp.path() / "alpha" / "prefs.json"));

  SetEveryBossHp(0);
  const RunResult second =
      Play("beta", ToEventMenu("Beta") + "expect-active " + kMenu +
                       "ErrorText true 5\nexpect-active " + kMenu + "BattleButton false\n");
  ASSERT_EQ(second.exitCode, 0) << second.output;
  auto admin = Admin();
  std::vector<pa::cloud::Json> players;
  ASSERT_FALSE(admin->Find(pa::CloudQuery("player"), players));
  EXPECT_EQ(players.size(), 2u) << "both players are in the one shared backend";
}

TEST_F(EventE2E, ABossWhoseTemplateIsMissingSendsThePlayerBackToTheMenu) {
  ASSERT_EQ(Play("gamma", ToEventMenu("Gamma")).exitCode, 0);
  SetEveryBossHp(0);
  std::string id;
  ASSERT_FALSE(Admin()->CreateBoss(100, 1, 12, id));
  const RunResult run = Play("gamma",
                             "expect-scene title 5\ntap Canvas/Screen\nexpect-scene setting 15\n"
                             "expect-active AppManager/LoadCanvas/Raycast false 15\n"
                             "tap Canvas/MainMenu/Tabs/Tab3/Button\nexpect-active " +
                                 std::string(kMenu) + "BattleButton true 5\ntap " + kMenu +
                                 "BattleButton\nexpect-scene event 10\nexpect-scene setting 20\n",
                             true);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(run.Has("no boss template Enemy/Enemy_0012")) << run.output;
}

// Two players on one machine, each in a room of their own but on one backend: one fights, the
// other only watches, and both see the shared boss fall.
TEST_F(EventE2E, TwoPlayersSharingTheBackendSeeTheSameBossFall) {
  ASSERT_EQ(Play("fighter", ToEventMenu("Fighter")).exitCode, 0);
  ASSERT_EQ(Play("watcher", ToEventMenu("Watcher")).exitCode, 0);
  SetEveryBossHp(0);
  std::string id;
  ASSERT_FALSE(Admin()->CreateBoss(30, 0, 1, id));
  const std::string toFight =
      "expect-scene title 5\ntap Canvas/Screen\nexpect-scene setting 15\n"
      "expect-active AppManager/LoadCanvas/Raycast false 15\n"
      "tap Canvas/MainMenu/Tabs/Tab3/Button\nexpect-active " +
      std::string(kMenu) + "BattleButton true 5\ntap " + kMenu +
      "BattleButton\nexpect-scene event 10\nexpect-active AppManager/LoadCanvas/Raycast false 20\n";
  // Lying dead (9001) on each client, once its own update has heard the boss has fallen.
  const std::string fallen = "expect-value \"@Name=紅蓮のオーガ\" animator.state = 9001 30\n";
  setenv("PA_EVENT_BOSS_INTERVAL", "2", 1);
  std::vector<std::string> args = {"--realtime", "--room", "127.0.0.1:0", "--cloud-dir",
                                   cloudDir.string()};
  pa::e2e::ArenaProcess fighter(temp.path() / "fighter",
                                toFight + "tap Canvas/AutoButton\n" + fallen, args);
  pa::e2e::ArenaProcess watcher(temp.path() / "watcher", toFight + fallen, args);
  EXPECT_EQ(fighter.Wait(std::chrono::seconds(90)), 0) << fighter.Output();
  EXPECT_EQ(watcher.Wait(std::chrono::seconds(90)), 0) << watcher.Output();
  unsetenv("PA_EVENT_BOSS_INTERVAL");
  EXPECT_TRUE(fighter.Printed("event boss: defeated")) << fighter.Output();
  EXPECT_TRUE(watcher.Printed("event boss: defeated")) << watcher.Output();
}

}  // namespace
