// The shared boss's hit points through a real fight: four headless arena processes on one
// backend and one room server, each with its own data folder, attack one boss through several
// update rounds. One is killed with SIGKILL mid-fight, one leaves early by the return button,
// two fight on and leave at the end. Afterwards the boss's "hp" must equal its start less every
// write a client saw acknowledged: no acknowledged damage lost, none counted twice. The only
// loss allowed is what the killed client dealt after its last acknowledged write, and that is
// counted: the killed client takes its commands from the test, so it is stopped (no frame
// runs) with no write on its way, its owed damage is read off the boss, and then it dies.
//
// Embedded: the clients share one --cloud-dir. Parse: run under with_parse_server.sh, which
// names the server in PA_PARSE_URL, PA_PARSE_APP_ID and PA_PARSE_MASTER_KEY_FILE.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/arena_process.h"
#include "services/cloud/cloud_admin.h"
#include "services/room/server_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using pa::e2e::ArenaProcess;

constexpr const char* kInterval = "2";  // seconds between a client's writes
constexpr std::int64_t kStartHp = 1000000;
constexpr const char* kBoss = "@Name=魔王デモス";  // the boss of enemy id 3

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The damage of every write the client saw acknowledged, in order.
std::vector<std::int64_t> Acknowledged(const std::string& output) {
  static const std::regex line(R"(event boss: (\d+) damage written)");
  std::vector<std::int64_t> out;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
       it != std::sregex_iterator(); ++it)
    out.push_back(std::stoll((*it)[1]));
  return out;
}

std::size_t Count(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++n;
  return n;
}

// Polls the player's output until `done` holds, for at most `limit`.
template <class Done>
bool Await(const ArenaProcess& player, std::chrono::seconds limit, Done done) {
  for (auto end = Clock::now() + limit; Clock::now() < end;) {
    if (done(player.Output())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done(player.Output());
}

// What the boss said this client still owed when it stopped, or -1 when it never said.
std::int64_t OwedWhenStopped(const std::string& output) {
  static const std::regex line(R"(ok value \S+ unwritten (\d+))");
  std::smatch m;
  return std::regex_search(output, m, line) ? std::stoll(m[1]) : -1;
}

class EventReliability : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    parse = GetParam() == "Parse";
    if (parse && !std::getenv("PA_PARSE_URL")) GTEST_SKIP() << "runs under with_parse_server.sh";
    ASSERT_FALSE(temp.path().empty());
    root = temp.path();
    setenv("PA_EVENT_BOSS_INTERVAL", kInterval, 1);
    std::string error;
    if (parse) {
      admin =
          pa::cloud::CloudAdmin::Parse(std::getenv("PA_PARSE_URL"), std::getenv("PA_PARSE_APP_ID"),
                                       ReadFile(std::getenv("PA_PARSE_MASTER_KEY_FILE")), error);
      ASSERT_TRUE(admin) << error;
      ASSERT_FALSE(admin->Init());
      ASSERT_FALSE(admin->SetVersion(PA_GAME_VERSION, PA_GAME_VERSION, 100));
    } else {
      admin = pa::cloud::CloudAdmin::Embedded((root / "cloud").string(), error);
      ASSERT_TRUE(admin) << error;
    }
    // The one live boss of this run.
    std::vector<pa::cloud::Json> bosses;
    ASSERT_FALSE(admin->ListBosses(bosses));
    for (const auto& b : bosses)
      ASSERT_FALSE(admin->RefillBoss(b["objectId"].get<std::string>(), 0));
    ASSERT_FALSE(admin->CreateBoss(kStartHp, 0, 3, bossId));
  }
  void TearDown() override { unsetenv("PA_EVENT_BOSS_INTERVAL"); }

  std::int64_t BossHp() {
    std::vector<pa::cloud::Json> bosses;
    EXPECT_FALSE(admin->ListBosses(bosses));
    for (const auto& b : bosses)
      if (b["objectId"] == bossId) return b["hp"].get<std::int64_t>();
    ADD_FAILURE() << "the boss is gone";
    return -1;
  }

  // One player's whole visit: a new character, the Event tab, the fight with automatic
  // attacks, and the return to the menu; the one that is killed (`fight` 0) fights on as the
  // test tells it.
  std::unique_ptr<ArenaProcess> Player(int n, int fight, const std::string& room) {
    std::ostringstream script;
    script << "expect-scene title 10\ntap Canvas/Screen\ntap Canvas/Screen\n"
              "expect-scene create 30\nexpect-active AppManager/LoadCanvas/Raycast false 15\n"
              "type Canvas/NameField Raider"
           << n
           << "\nexpect-scene setting 30\nexpect-active AppManager/LoadCanvas/Raycast false 30\n"
              "tap Canvas/MainMenu/Tabs/Tab3/Button\n"
              "expect-active Canvas/MainMenu/Menus/EventMenu/BattleButton true 15\n"
              "tap Canvas/MainMenu/Menus/EventMenu/BattleButton\n"
              "expect-scene event 15\nexpect-active AppManager/LoadCanvas/Raycast false 30\n"
              "tap Canvas/AutoButton\n";
    if (fight > 0)
      script << "wait " << fight << "\ntap Canvas/ReturnButton\nexpect-scene setting 15\n";
    std::vector<std::string> args = {"--realtime", "--room", room};
    if (parse) {
      args.insert(args.end(), {"--parse", std::getenv("PA_PARSE_URL"), "--app-id",
                               std::getenv("PA_PARSE_APP_ID")});
    } else {
      args.insert(args.end(), {"--cloud-dir", (root / "cloud").string()});
    }
    const fs::path dir = root / ("p" + std::to_string(n));
    fs::create_directories(dir);
    return std::make_unique<ArenaProcess>(dir, script.str(), args, fight == 0);
  }

  bool parse = false;
  pa::e2e::TempDir temp;
  fs::path root;
  std::unique_ptr<pa::cloud::CloudAdmin> admin;
  std::string bossId;
};

TEST_P(EventReliability, EveryAcknowledgedHitComesOffTheSharedHitPointsExactlyOnce) {
  pa::room::testing::ServerProcess server;
  ASSERT_TRUE(server.Running());
  const std::string room = "127.0.0.1:" + std::to_string(server.Port());

  // 0 is killed, 1 leaves early, 2 and 3 fight on through more rounds.
  std::vector<std::unique_ptr<ArenaProcess>> players;
  for (auto [n, fight] : {std::pair{0, 0}, {1, 5}, {2, 9}, {3, 9}})
    players.push_back(Player(n, fight, room));
  // The one to be killed fights in quarter-second steps until two of its writes are through,
  // a second more, then until no write is on its way: what it owes then is what dies with it.
  ArenaProcess& killed = *players[0];
  std::size_t steps = 0;
  const bool twoWrites = Await(killed, std::chrono::seconds(90), [&](const std::string& out) {
    if (Acknowledged(out).size() >= 2) return true;
    if (Count(out, "ok wait ") >= steps && killed.Send("wait 0.25\n")) ++steps;
    return false;
  });
  EXPECT_TRUE(twoWrites) << killed.Output();
  const std::size_t writesBeforeStop = Acknowledged(killed.Output()).size();
  killed.Send("wait 1\nexpect-value " + std::string(kBoss) + " writing = false 10\nvalue " + kBoss +
              " unwritten\n");
  Await(killed, std::chrono::seconds(20),
        [](const std::string& out) { return OwedWhenStopped(out) >= 0; });
  killed.Kill();
  const std::string killedOutput = killed.Output();
  const std::int64_t unwritten = OwedWhenStopped(killedOutput);
  EXPECT_GE(unwritten, 0) << killedOutput;
  // It hit the boss through that second; only a write that took those hits may leave none.
  if (Acknowledged(killedOutput).size() == writesBeforeStop) {
    EXPECT_GT(unwritten, 0) << killedOutput;
  }
  for (std::size_t i = 1; i < players.size(); ++i)
    EXPECT_EQ(players[i]->Wait(std::chrono::seconds(120)), 0) << players[i]->Output();

  std::int64_t acknowledged = 0;
  for (std::size_t i = 0; i < players.size(); ++i) {
    const auto writes = Acknowledged(players[i]->Output());
    for (std::int64_t w : writes)
      acknowledged += w;
    // Three update rounds at least for those who stayed: the fight is really shared.
    if (i >= 2) {
      EXPECT_GE(writes.size(), 3u) << players[i]->Output();
    }
    EXPECT_FALSE(writes.empty()) << "player " << i << " wrote nothing";
  }
  const std::int64_t finalHp = BossHp();
  std::cout << "[ figures  ] " << GetParam() << ": start " << kStartHp << ", acknowledged "
            << acknowledged << ", killed client's unwritten " << unwritten << ", final hp "
            << finalHp << ", lost among acknowledged " << (kStartHp - acknowledged - finalHp)
            << "\n";
  EXPECT_GT(acknowledged, 0);
  EXPECT_EQ(finalHp, kStartHp - acknowledged);
}

INSTANTIATE_TEST_SUITE_P(Backends, EventReliability, ::testing::Values("Embedded", "Parse"),
                         [](const auto& info) { return info.param; });

}  // namespace
