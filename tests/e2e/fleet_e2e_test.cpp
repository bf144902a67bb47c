// A fleet as it is played: a private Redis, three arena-room processes sharing it as their
// room directory, and five headless players paced to the wall clock, each told the fleet's
// servers starting from a different one.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/arena_process.h"
#include "services/fleet/fleet_status.h"
#include "services/fleet/redis_process.h"
#include "services/room/server_process.h"

namespace pa::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kToBattle =
    "expect-scene title 10\n"
    "tap Canvas/Screen\n"
    "expect-scene setting 30\n"
    "expect-active Canvas/MainMenu/Menus/TopMenu true 15\n"
    "wait 1\n"
    "tap Canvas/MainMenu/Menus/TopMenu/BattleButton\n"
    "expect-scene game 10\n";
// A lost server's players are told and go back to the menu.
constexpr const char* kBackToMenu =
    "expect-active Canvas/Dialog true 90\n"
    "tap Canvas/Dialog/Panel/Ok\n"
    "expect-scene setting 15\n";

class FleetE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(redis_.Running()) << "redis-server did not start";
    std::ofstream(secret_.path() / "secret") << "the secret of the fleet under test\n";
    for (int i = 0; i < 3; ++i) {
      servers_.push_back(std::make_unique<room::testing::ServerProcess>(
          std::vector<std::string>{"--directory", redis_.Url(), "--public", "127.0.0.1",
                                   "--fleet-secret-file", (secret_.path() / "secret").string()}));
      ASSERT_TRUE(servers_.back()->Running());
    }
    const auto until = Clock::now() + 10s;
    while (Status().processes.size() < 3 && Clock::now() < until)
      std::this_thread::sleep_for(50ms);
    ASSERT_EQ(Status().processes.size(), 3u);
  }

  fleet::FleetStatus Status() {
    fleet::FleetStatus status;
    std::string error;
    fleet::ReadFleetStatus({"127.0.0.1", redis_.Port()}, 2s, status, error);
    return status;
  }
  // The port of the process that owns `room` in the directory, 0 when the name is free.
  std::uint16_t OwnerPort(const std::string& room) {
    const auto status = Status();
    for (const auto& r : status.rooms)
      if (r.name == room)
        for (const auto& p : status.processes)
          if (p.id == r.owner)
            return static_cast<std::uint16_t>(
                std::stoi(p.address.substr(p.address.rfind(':') + 1)));
    return 0;
  }
  // Every server of the fleet, starting from the i-th.
  std::string RoomList(std::size_t first) {
    std::string list;
    for (std::size_t k = 0; k < servers_.size(); ++k) {
      if (!list.empty()) list += ",";
      list += "127.0.0.1:" + std::to_string(servers_[(first + k) % servers_.size()]->Port());
    }
    return list;
  }

  std::unique_ptr<ArenaProcess> Play(std::size_t i, const std::string& script) {
    return std::make_unique<ArenaProcess>(
        dirs_[i]->path(), std::string(kToBattle) + script,
        std::vector<std::string>{"--realtime", "--room", RoomList(i)});
  }

  static bool WaitFor(const ArenaProcess& p, const std::string& line, std::chrono::seconds limit) {
    const auto until = Clock::now() + limit;
    while (!p.Printed(line)) {
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  }

  fleet::testing::RedisProcess redis_;
  TempDir secret_;
  std::vector<std::unique_ptr<room::testing::ServerProcess>> servers_;
  std::vector<std::unique_ptr<TempDir>> dirs_;
};

// Four players who came in at three different processes fill one "Battle" and fight there; the
// fifth plays in "Battle1". Then the process holding "Battle" is killed: its players are led
// back to the menu, the name is free within five seconds, and the next "Battle" is made on a
// live process.
TEST_F(FleetE2E, FivePlayersAtThreeProcessesMeetAndALostProcessStrandsNobody) {
  const std::vector<std::string> names = {"P1", "P2", "P3", "P4", "P5"};
  {
    std::vector<std::unique_ptr<ArenaProcess>> firstStarts;
    for (const auto& name : names) {
      dirs_.push_back(std::make_unique<TempDir>());
      firstStarts.push_back(
          std::make_unique<ArenaProcess>(dirs_.back()->path(), FirstStartToMenu(name),
                                         std::vector<std::string>{"--room", "127.0.0.1:0"}));
    }
    for (auto& run : firstStarts)
      ASSERT_EQ(run->Wait(90s), 0) << run->Output();
  }
  std::string seeEachOther;
  for (int j = 0; j < 4; ++j)
    seeEachOther += "expect-active \"@Name=" + names[j] + "\" true 60\n";
  const std::string inBattle = "expect-value GameManager room = Battle 30\n" + seeEachOther;
  const std::vector<std::string> scripts = {
      // P1 walks to P2's corner and attacks; after the loss it starts another Battle game.
      inBattle +
          "push Canvas/MovementPanel -1 1 7\n"
          "expect-value @Name=P2 x < -5 15\n"
          "expect-value @Name=P2 y > 7 15\n"
          "hold-at 450 1100 6\n" +
          kBackToMenu +
          "wait 2\n"
          "tap Canvas/MainMenu/Menus/TopMenu/BattleButton\n"
          "expect-scene game 10\n"
          "expect-active \"@Name=P1\" true 40\n"
          "value GameManager room\n"
          "wait 2\n",
      inBattle + "push Canvas/MovementPanel -1 1 7\nexpect-value @Name=P2 HP < 200 40\n" +
          kBackToMenu,
      inBattle + kBackToMenu,
      inBattle + kBackToMenu,
      "expect-value GameManager room = Battle1 30\nexpect-active \"@Name=P5\" true 30\nwait 60\n",
  };
  // One after the other, so the fifth is the one who finds "Battle" full.
  std::vector<std::unique_ptr<ArenaProcess>> runs;
  for (std::size_t i = 0; i < names.size(); ++i) {
    runs.push_back(Play(i, scripts[i]));
    ASSERT_TRUE(WaitFor(*runs.back(), "ok expect-value GameManager room", 60s))
        << runs.back()->Output();
  }
  // Everyone in "Battle" sees the other three, and P2 feels P1's blows.
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(WaitFor(*runs[i], "ok expect-active @Name=P4 true", 60s)) << runs[i]->Output();
  ASSERT_TRUE(WaitFor(*runs[1], "ok expect-value @Name=P2 HP < 200", 60s)) << runs[1]->Output();

  const auto battleOwner = OwnerPort("Battle");
  const auto overflowOwner = OwnerPort("Battle1");
  ASSERT_NE(battleOwner, 0);
  ASSERT_NE(overflowOwner, 0);
  EXPECT_NE(battleOwner, overflowOwner) << "the new room went to a less loaded process";
  std::size_t killed = 0;
  for (std::size_t k = 0; k < servers_.size(); ++k)
    if (servers_[k]->Port() == battleOwner) killed = k;
  servers_[killed]->Kill();
  const auto died = Clock::now();
  fleet::FleetStatus status;
  while (Clock::now() - died < 10s) {
    status = Status();
    if (status.processes.size() == 2 && OwnerPort("Battle") == 0) break;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_LT(Clock::now() - died, 5s)
      << "the lost process and its names are gone from the directory";
  EXPECT_EQ(status.processes.size(), 2u);

  for (int i = 1; i < 4; ++i)
    EXPECT_EQ(runs[i]->Wait(120s), 0) << runs[i]->Output();
  EXPECT_EQ(runs[0]->Wait(120s), 0) << runs[0]->Output();
  EXPECT_TRUE(runs[0]->Printed("ok value GameManager room Battle\n")) << runs[0]->Output();
  const auto newOwner = OwnerPort("Battle");
  EXPECT_NE(newOwner, 0) << "P1's new game holds the name until it leaves";
  EXPECT_NE(newOwner, battleOwner);
  EXPECT_FALSE(runs[4]->Printed("Canvas/Dialog")) << "Battle1's process plays on";
}

}  // namespace
}  // namespace pa::e2e
