// The room service as a game run starts it: its own in-process server on a free port, or a
// named server; its client is what apps/ install for the game.

#include "services/room/room_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/room.h"

namespace pa::room {
namespace {

// Tests for the lobby before it looks at the clock, so a client that is already there passes
// without a single Pump(). The 1 ms sleep keeps the wait from spinning.
bool PumpUntilLobby(RoomService& service) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!service.client().inLobby()) {
    if (std::chrono::steady_clock::now() > until) return false;
    service.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(RoomService, PortZeroGivesEachRunAServerOfItsOwn) {
  std::string error;
  auto first = RoomService::Start("127.0.0.1:0", &error);
  ASSERT_TRUE(first) << error;
  EXPECT_TRUE(first->embedded());
  EXPECT_NE(first->port(), 0);
  // `first` is still alive here, so its port is taken; had it been destroyed, the same number
  // could be handed out again.
  auto second = RoomService::Start("127.0.0.1:0", &error);
  ASSERT_TRUE(second) << error;
  EXPECT_NE(second->port(), first->port());
  ASSERT_TRUE(second->client().ConnectUsingSettings("0.0.1"));
  EXPECT_TRUE(PumpUntilLobby(*second));
}

TEST(RoomService, ANamedServerIsUsedAsItIs) {
  std::string error;
  auto own = RoomService::Start("127.0.0.1:0", &error);
  ASSERT_TRUE(own) << error;
  // Only `named` is pumped below, so `own` has to answer without its Pump() being called. Being
  // declared first, it is also destroyed last.
  auto named = RoomService::Start("127.0.0.1:" + std::to_string(own->port()), &error);
  ASSERT_TRUE(named) << error;
  EXPECT_FALSE(named->embedded());
  ASSERT_TRUE(named->client().ConnectUsingSettings("0.0.1"));
  EXPECT_TRUE(PumpUntilLobby(*named));
}

TEST(RoomService, ABadAddressIsRefusedWithTheReason) {
  // No colon, no host, no port, a port above 65535, and digits followed by letters.
  for (const char* bad : {"no-port", ":5055", "host:", "host:99999", "host:12ab"}) {
    // Fresh for each address, so text left by the previous one can't satisfy the check.
    std::string error;
    EXPECT_FALSE(RoomService::Start(bad, &error)) << bad;
    EXPECT_NE(error.find("ADDR:PORT"), std::string::npos) << bad << ": " << error;
  }
}

}  // namespace
}  // namespace pa::room
