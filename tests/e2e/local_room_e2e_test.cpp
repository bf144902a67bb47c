// The game alone against a room of its own inside the run, joined in memory as the page in a
// browser plays (--room local): Battle, Event and Zonbi each join their room and are left again,
// with no room server anywhere.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "e2e/arena_process.h"

namespace pa::e2e {
namespace {

using namespace std::chrono_literals;

// Into a mode's scene from the menu, until the player's character stands in its room, then back.
std::string PlayMode(const std::string& tab, const std::string& menu, const std::string& scene,
                     const std::string& room, const std::string& extra = "") {
  return "tap Canvas/MainMenu/Tabs/" + tab + "/Button\n" + "expect-active Canvas/MainMenu/Menus/" +
         menu + " true 10\n" + extra + "tap Canvas/MainMenu/Menus/" + menu + "/BattleButton\n" +
         "expect-scene " + scene + " 15\n" + "expect-value GameManager room = " + room + " 20\n" +
         "expect-active AppManager/LoadCanvas/Raycast false 15\n" +
         "expect-value @Name=Alice HP > 0 10\n" + "push Canvas/MovementPanel 1 0 1\n" +
         "tap Canvas/ReturnButton\n" + "expect-scene setting 15\n" +
         "expect-active AppManager/LoadCanvas/Raycast false 15\n";
}

TEST(LocalRoomE2E, BattleEventAndZonbiEachJoinTheirRoomInTheRunItself) {
  TempDir dir;
  const std::string script =
      FirstStartToMenu("Alice") + PlayMode("Tab1", "TopMenu", "game", "Battle") +
      PlayMode("Tab3", "EventMenu", "event", "Event",
               "expect-active Canvas/MainMenu/Menus/EventMenu/BattleButton true 10\n") +
      PlayMode("Tab4", "ZonbiMenu", "zonbi", "Zonbi",
               "expect-active Canvas/MainMenu/Menus/ZonbiMenu/Card/Message false 10\n");
  ArenaProcess run(dir.path(), script, std::vector<std::string>{"--room", "local"});
  ASSERT_EQ(run.Wait(120s), 0) << run.Output();
  EXPECT_FALSE(run.Printed("in-process server on")) << "no server socket was opened";
}

}  // namespace
}  // namespace pa::e2e
