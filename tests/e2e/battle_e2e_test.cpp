// Battle games played as they are played: a real arena-room and several headless arena
// players paced to the wall clock, each with its own data folder (and so its own embedded
// backend) and its own script.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/arena_process.h"
#include "services/cloud/cloud_admin.h"
#include "services/room/server_process.h"

namespace pa::e2e {
namespace {

using namespace std::chrono_literals;
using Json = cloud::Json;

constexpr const char* kSignIn =
    "expect-scene title 10\n"
    "tap Canvas/Screen\n";
constexpr const char* kToBattle =
    "expect-scene setting 30\n"
    "expect-active Canvas/MainMenu/Menus/TopMenu true 15\n"
    "wait 1\n"
    "tap Canvas/MainMenu/Menus/TopMenu/BattleButton\n"
    "expect-scene game 10\n";

class BattleE2E : public ::testing::Test {
 protected:
  struct Player {
    std::string name;
    std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
  };

  // Each player's first start: an account and a character, all at once.
  void CreatePlayers(const std::vector<std::string>& names) {
    for (const auto& n : names)
      players.push_back(Player{n});
    std::vector<std::unique_ptr<ArenaProcess>> runs;
    for (const Player& p : players)
      runs.push_back(std::make_unique<ArenaProcess>(
          p.dir->path(),
          std::string(kSignIn) + "expect-scene create 30\ntype Canvas/NameField " + p.name +
              "\nexpect-scene setting 30\nexpect-active Canvas/MainMenu/Menus/TopMenu true 15\n",
          std::vector<std::string>{"--room", "127.0.0.1:0"}));
    for (std::size_t i = 0; i < runs.size(); ++i)
      ASSERT_EQ(runs[i]->Wait(60s), 0) << runs[i]->Output();
  }

  std::unique_ptr<cloud::CloudAdmin> Admin(const Player& p) {
    std::string error;
    auto admin = cloud::CloudAdmin::Embedded(p.dir->path().string(), error);
    EXPECT_TRUE(admin) << error;
    return admin;
  }
  Json Record(const Player& p) {
    std::vector<Json> rows;
    auto admin = Admin(p);
    if (!admin || admin->Find(CloudQuery("player"), rows) || rows.size() != 1) return {};
    return rows[0];
  }
  void SetLevel(const Player& p, int level) {
    auto admin = Admin(p);
    ASSERT_TRUE(admin);
    ASSERT_FALSE(admin->Update("player", Record(p)["objectId"], Json{{"level", level}}));
  }

  std::unique_ptr<ArenaProcess> Play(const Player& p, const std::string& script,
                                     std::string room = {}) {
    if (room.empty()) room = "127.0.0.1:" + std::to_string(server.Port());
    return std::make_unique<ArenaProcess>(p.dir->path(), std::string(kSignIn) + kToBattle + script,
                                          std::vector<std::string>{"--realtime", "--room", room});
  }

  // Waits until every run has printed `needle`; false after `limit`.
  static bool AllPrinted(const std::vector<ArenaProcess*>& runs, const std::string& needle,
                         std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (std::all_of(runs.begin(), runs.end(), [&](auto* r) { return r->Printed(needle); }))
        return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }

  room::testing::ServerProcess server;
  std::vector<Player> players;
};

// Alice (level 20) and Bob (level 1) meet, see each other's plates, walk to the same corner of
// the field, and Alice attacks until Bob dies; Bob reaches the dead scene after five seconds,
// Alice leaves by the return button, and her backend holds the killer's experience at her
// version's rate.
TEST_F(BattleE2E, TwoPlayersMeetFightAndTheKillerIsCredited) {
  ASSERT_TRUE(server.Running());
  CreatePlayers({"Alice", "Bob"});
  const Player& alice = players[0];
  const Player& bob = players[1];
  SetLevel(alice, 20);
  {
    auto admin = Admin(alice);
    ASSERT_TRUE(admin);
    ASSERT_FALSE(admin->SetVersion("0.0.1", "", 150));
  }

  auto a = Play(alice,
                "expect-value GameManager room = Battle 20\n"
                "expect-active \"@plate=Lv.20 Alice\" true 10\n"
                "expect-active \"@plate=Lv.1 Bob\" true 40\n"
                "push Canvas/MovementPanel -1 1 7\n"
                "expect-value @Name=Bob x < -5 15\n"
                "expect-value @Name=Bob y > 7 15\n"
                // Bob's hit points as Bob reports them: 200, less 22 a hit.
                "hold-at 450 1100 9\n"
                "expect-value @Name=Bob HP < 0 5\n"
                "expect-active @Name=Bob false 20\n"
                "expect-active Canvas/ReturnButton true 5\n"
                "tap Canvas/ReturnButton\n"
                "expect-scene setting 15\n"
                "wait 2\n");
  auto b = Play(bob,
                "expect-active \"@plate=Lv.20 Alice\" true 40\n"
                "expect-active \"@plate=Lv.1 Bob\" true 10\n"
                "push Canvas/MovementPanel -1 1 7\n"
                "expect-value @Name=Bob HP < 200 40\n"
                "expect-value @Name=Bob HP < 0 20\n"
                "wait 4.5\n"
                "expect-scene game\n"
                "expect-scene dead 3\n"
                "wait 1\n");
  const int bobExit = b->Wait(150s);
  const int aliceExit = a->Wait(60s);
  ASSERT_EQ(bobExit, 0) << b->Output();
  ASSERT_EQ(aliceExit, 0) << a->Output();

  // Bob's report of his hit points reached Alice's screen as it fell.
  EXPECT_TRUE(a->Printed("ok expect-value @Name=Bob HP < 0")) << a->Output();
  // Bob, hit ten times by a player 19 levels above, rose to level 2, but is worth the level he
  // came in with, 1 x 100, the reward Alice's client knows of him; her rate of 150 % makes it 150.
  const Json record = Record(alice);
  EXPECT_EQ(record["level"], 20) << record.dump();
  EXPECT_EQ(record["exp"], 150) << record.dump();
  EXPECT_EQ(Record(bob)["level"], 2) << Record(bob).dump();
}

// Five players: four fill "Battle", the fifth plays in "Battle1". Then the room server dies in
// the middle of the game: every player is told and led back to the menu.
TEST_F(BattleE2E, AFifthPlayerOverflowsAndALostServerStrandsNobody) {
  ASSERT_TRUE(server.Running());
  CreatePlayers({"P1", "P2", "P3", "P4", "P5"});
  std::vector<std::unique_ptr<ArenaProcess>> runs;
  for (const Player& p : players)
    runs.push_back(Play(p, "expect-active \"@Name=" + p.name +
                               "\" true 30\n"
                               "value GameManager room\n"
                               "expect-active Canvas/Dialog true 60\n"
                               "expect-text Canvas/Dialog/Panel/Ok メニューに戻る\n"
                               "expect-active Canvas/Dialog/Panel/No false\n"
                               "tap Canvas/Dialog/Panel/Ok\n"
                               "expect-scene setting 15\n"));
  const std::regex joined("ok value GameManager room (Battle1?)\\b");
  std::vector<std::string> rooms;
  const auto until = std::chrono::steady_clock::now() + 90s;
  while (rooms.size() < runs.size() && std::chrono::steady_clock::now() < until) {
    rooms.clear();
    for (const auto& r : runs) {
      std::smatch m;
      const std::string out = r->Output();
      if (std::regex_search(out, m, joined)) rooms.push_back(m[1]);
    }
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_EQ(rooms.size(), runs.size());
  EXPECT_EQ(std::count(rooms.begin(), rooms.end(), "Battle"), 4);
  EXPECT_EQ(std::count(rooms.begin(), rooms.end(), "Battle1"), 1);

  server.Kill();
  for (const auto& r : runs)
    EXPECT_EQ(r->Wait(90s), 0) << r->Output();
}

// A player over WebSocket (as a page plays) and one over ENet meet in one room of a server with
// both listeners: each sees the other's plate, the WebSocket player's blows take Bob's hit
// points down by the formula on Bob's own screen, and when the server dies both are led back
// to the menu with their records whole.
TEST_F(BattleE2E, AWebSocketPlayerAndAnEnetPlayerFightInOneRoom) {
  room::testing::ServerProcess both({"--ws-bind", "127.0.0.1:0"});
  ASSERT_TRUE(both.Running());
  CreatePlayers({"Alice", "Bob"});
  const Player& alice = players[0];
  const Player& bob = players[1];
  SetLevel(alice, 20);
  const std::string backToMenu =
      "expect-active Canvas/Dialog true 60\n"
      "expect-text Canvas/Dialog/Panel/Ok メニューに戻る\n"
      "tap Canvas/Dialog/Panel/Ok\n"
      "expect-scene setting 15\n";
  auto a = Play(alice,
                "expect-value GameManager room = Battle 20\n"
                "expect-active \"@plate=Lv.1 Bob\" true 40\n"
                "push Canvas/MovementPanel -1 1 7\n"
                "expect-value @Name=Bob x < -5 15\n"
                "expect-value @Name=Bob y > 7 15\n"
                "hold-at 450 1100 2\n"
                "expect-value @Name=Bob HP < 200 10\n"
                "value @Name=Bob HP\n" +
                    backToMenu,
                "ws://127.0.0.1:" + std::to_string(both.WsPort()));
  auto b = Play(bob,
                "expect-value GameManager room = Battle 20\n"
                "expect-active \"@plate=Lv.20 Alice\" true 40\n"
                "push Canvas/MovementPanel -1 1 7\n"
                "expect-value @Name=Bob HP < 200 40\n"
                "wait 1\n"
                "value @Name=Bob HP\n" +
                    backToMenu,
                "127.0.0.1:" + std::to_string(both.Port()));
  ASSERT_TRUE(AllPrinted({a.get(), b.get()}, "ok value @Name=Bob HP", 120s))
      << a->Output() << "\n----\n"
      << b->Output();
  both.Kill();
  const int aliceExit = a->Wait(90s);
  const int bobExit = b->Wait(90s);
  ASSERT_EQ(aliceExit, 0) << a->Output();
  ASSERT_EQ(bobExit, 0) << b->Output();

  // Each blow of a level 20 on a level 1 takes 22 of Bob's 200, on his own screen too.
  std::smatch m;
  const std::string bobs = b->Output();
  ASSERT_TRUE(std::regex_search(bobs, m, std::regex("ok value @Name=Bob HP (-?[0-9]+)"))) << bobs;
  const int hp = std::stoi(m[1]);
  EXPECT_LT(hp, 200);
  EXPECT_EQ((200 - hp) % 22, 0) << hp;
  EXPECT_TRUE(a->Printed("ok expect-active @plate=Lv.1 Bob true")) << a->Output();
  EXPECT_EQ(Record(alice)["level"], 20) << Record(alice).dump();
  EXPECT_EQ(Record(bob)["level"], 1) << Record(bob).dump();
}

}  // namespace
}  // namespace pa::e2e
