// A Zonbi room as players play it: a real arena-room on loopback and headless arena players in
// real time, each with a data folder of their own and one embedded backend shared through
// --cloud-dir. The pause before a stage is cut to 2 seconds, the wait from the game's end to
// the death scene to 1, and a stage needs 4 deaths a level instead of 20 (4 for the first, 8
// for the second; with fewer, a first wave would send fewer than 4 zombies). Players wait on
// the menu until their turn, and each step waits for the one it follows, not for a time. One
// run follows the room from its first stage to its end, so the checks share its wall time:
// - stage 1 starts after the pause that began when the master made the rules;
// - every player gets its first wave of 4 zombies;
// - a key bought by one player opens the barrier on the other's screen;
// - the master leaves during a stage, the other player becomes master and the next stage
//   still starts (its deaths counted by the new master);
// - a player joining the running stage with two keys released is told the state, the lives,
//   the stage and the two keys, in that order;
// - four departures end the game and the player left in the room reaches "dead".

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/arena_process.h"
#include "server_process.h"
#include "services/cloud/cloud_admin.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct RunResult {
  int exitCode = -1;
  std::string output;  // the driver's lines and the game's log

  bool Has(const std::string& needle) const { return output.find(needle) != std::string::npos; }
  std::size_t At(const std::string& needle, std::size_t from = 0) const {
    return output.find(needle, from);
  }
  // The room rules' log lines, in order.
  std::vector<std::string> Rules() const {
    std::vector<std::string> lines;
    for (std::size_t at = output.find("rules: "); at != std::string::npos;
         at = output.find("rules: ", at + 1))
      lines.push_back(output.substr(at + 7, output.find('\n', at) - at - 7));
    return lines;
  }
};

class ZonbiE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "arena-zonbi-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    cloudDir = root / "cloud";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // A run of the player whose data folder is root/PLAYER. With a port the run plays in real
  // time against that room server. A listening run waits at the end of its script for the
  // test's next commands, so it can be brought to a screen early and sent on when its turn
  // comes.
  std::unique_ptr<pa::e2e::ArenaProcess> Start(const std::string& player, const std::string& script,
                                               int port, bool listening = false) {
    const std::string room = port ? "127.0.0.1:" + std::to_string(port) : "127.0.0.1:0";
    pa::e2e::ArenaOptions options{
        .args = {"--room", room, "--cloud-dir", cloudDir.string()},
        .env = {"PA_ZONBI_PAUSE=2", "PA_ZONBI_DEATHS=4", "PA_ZONBI_END=1"},
        .files = root,
        .listening = listening,
    };
    if (port) options.args.push_back("--realtime");
    return std::make_unique<pa::e2e::ArenaProcess>(root / player, script, options);
  }
  // The run's end, within `limit`: its exit code and all it printed. A listening run ends
  // once through what it was sent.
  static RunResult Finish(pa::e2e::ArenaProcess& run, std::chrono::seconds limit) {
    RunResult result;
    result.exitCode = run.Finish(limit);
    result.output = run.Output();
    return result;
  }
  RunResult Play(const std::string& player, const std::string& script, int port) {
    return Finish(*Start(player, script, port), 120s);
  }

  fs::path root;
  fs::path cloudDir;
};

// A first start: a new character, and the Zonbi tab, which makes the Zonbi record.
std::string NewPlayer(const std::string& name) {
  return pa::e2e::FirstStartToMenu(name) +
         "tap Canvas/MainMenu/Tabs/Tab4/Button\n"
         "expect-active Canvas/MainMenu/Menus/ZonbiMenu/Card/Message false 10\n";
}

// A later start, from the title to the menu's Zonbi tab.
constexpr const char* kToTheZonbiTab =
    "expect-scene title 5\n"
    "tap Canvas/Screen\n"
    "tap Canvas/Screen\n"
    "expect-scene setting 20\n"
    "expect-active AppManager/LoadCanvas/Raycast false 15\n"
    "tap Canvas/MainMenu/Tabs/Tab4/Button\n"
    "expect-active Canvas/MainMenu/Menus/ZonbiMenu/Card/Message false 10\n";
// From the Zonbi tab into the room, until the player's character stands.
std::string IntoTheRoom(const std::string& name) {
  return "tap Canvas/MainMenu/Menus/ZonbiMenu/BattleButton\n"
         "expect-scene zonbi 15\n"
         "expect-active AppManager/LoadCanvas/Raycast false 15\n"
         "expect-value @Name=" +
         name + " HP > 0 10\n";
}
constexpr const char* kLeave =
    "tap Canvas/ReturnButton\n"
    "expect-scene setting 15\n";
// A visit to the running stage: in, briefed (the two keys come last), out.
std::string Visit(const std::string& name) {
  return IntoTheRoom(name) + "expect-value @rules=room keys = 3,1 10\n" + kLeave;
}
constexpr const char* kBriefed = "ok expect-value @rules=room keys = 3,1";
constexpr const char* kGate = "Field/北のゲートの鍵/Barrier";

TEST_F(ZonbiE2E, ARoomFromItsFirstStageToItsEnd) {
  for (const auto& [player, name] :
       {std::pair{"alice", "Alice"}, {"bob", "Bob"}, {"carol", "Carol"}}) {
    const RunResult made = Play(player, NewPlayer(name), 0);
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }
  {
    std::string error;
    auto admin = pa::cloud::CloudAdmin::Embedded(cloudDir.string(), error);
    ASSERT_TRUE(admin) << error;
    for (const char* name : {"Alice", "Bob", "Carol"})
      ASSERT_FALSE(admin->SetZonbiPoints(name, 2000)) << name;
  }
  pa::room::testing::ServerProcess server;
  ASSERT_TRUE(server.Running());
  const int port = server.Port();

  // Alice makes the room and its rules, stands (her zombies die to no one, so no death of
  // the stage is counted before she hands it over), sees Bob's key open the gate and leaves.
  const std::string alice = std::string(kToTheZonbiTab) + IntoTheRoom("Alice") +
                            "expect-value @rules=room stage = 0 5\n"
                            "expect-value @rules=room stage = 1 6\n"
                            "expect-active " +
                            kGate + " false 40\n" + kLeave;
  // Bob walks to the first room's north-west corner, buys the power key and the gate's key
  // hanging there, fights once he is the master (his copy took Alice's life) and stays to
  // the end.
  const std::string bob = IntoTheRoom("Bob") +
                          "expect-value @rules=room stage >= 1 10\n"
                          "push Canvas/MovementPanel -1 0 2.5\n"
                          "push Canvas/MovementPanel 0 1 4\n"
                          "expect-text Canvas/ZonbiInfo/BuyPanel/Title 電源キー（南） 3\n"
                          "tap Canvas/ZonbiInfo/BuyPanel/BuyButton\n"
                          "expect-text Canvas/ZonbiInfo/BuyPanel/Title 北のゲートの鍵 3\n"
                          "wait 0.5\n"
                          "tap Canvas/ZonbiInfo/BuyPanel/BuyButton\n"
                          "expect-value @rules=room keys = 3,1 5\n"
                          "expect-value @rules=room life = 3 10\n"
                          // The corner's walls keep zombies to the east and south: face east.
                          "push Canvas/MovementPanel 1 0 0.2\n"
                          "tap Canvas/AutoButton\n"
                          "expect-value @rules=room stage >= 2 150\n"
                          "expect-value @rules=room roomState = 2 120\n"
                          "expect-scene dead 20\n";

  // Bob and Carol wait on the menu while Alice is the first in.
  const auto alices = Start("alice", alice, port);
  const auto bobs = Start("bob", kToTheZonbiTab, port, true);
  const auto carols = Start("carol", kToTheZonbiTab, port, true);
  ASSERT_TRUE(alices->WaitFor("ok expect-value @rules=room stage = 0", 60s)) << alices->Output();
  bobs->Send(bob);
  const RunResult a = Finish(*alices, 120s);
  const auto aliceAgain = Start("alice", kToTheZonbiTab, port, true);
  // Carol comes in once Bob has seen the second stage and fights on. Alice comes back once
  // Carol has been briefed, so the lives Carol is told count Alice's first departure alone;
  // Carol comes again once she has left.
  ASSERT_TRUE(bobs->WaitFor("ok expect-value @rules=room stage >= 2", 240s)) << bobs->Output();
  carols->Send(Visit("Carol"));
  ASSERT_TRUE(carols->WaitFor(kBriefed, 60s)) << carols->Output();
  aliceAgain->Send(Visit("Alice"));
  const RunResult c = Finish(*carols, 60s);
  const RunResult c2 = Play("carol", kToTheZonbiTab + Visit("Carol"), port);
  const RunResult a2 = Finish(*aliceAgain, 60s);
  const RunResult b = Finish(*bobs, 120s);

  for (const RunResult* r : {&a, &b, &c, &a2, &c2})
    EXPECT_EQ(r->exitCode, 0) << r->output;
  EXPECT_TRUE(a.Has("rules: EnemyPopRPC 4")) << a.output;
  EXPECT_TRUE(b.Has("rules: EnemyPopRPC 4")) << b.output;
  // Bob took over and the next stage started on his count.
  const std::size_t master = b.At("rules: this player is the master now");
  ASSERT_NE(master, std::string::npos) << b.output;
  EXPECT_NE(b.At("rules: SetUpRPC 2", master), std::string::npos);
  // Carol's briefing, before anything else of the room reaches her. Each key she opens on
  // her side she passes on to the room herself, so her own copy of a call may repeat it.
  const std::vector<std::string> told = c.Rules();
  ASSERT_GE(told.size(), 5u) << c.output;
  EXPECT_EQ(told[0], "GameStateRPC 1");
  EXPECT_EQ(told[1], "UpdateLifeRPC 3");
  EXPECT_EQ(told[2], "SetUpRPC 2");
  std::vector<std::string> keys;
  for (std::size_t i = 3; i < told.size() && told[i].starts_with("KeyRPC"); ++i)
    if (keys.empty() || keys.back() != told[i]) keys.push_back(told[i]);
  EXPECT_EQ(keys, (std::vector<std::string>{"KeyRPC 3", "KeyRPC 1"})) << c.output;
}

}  // namespace
