// The room service in a page's shape: the room's logic and the game's client in this process,
// joined in memory and pumped once a frame, with no socket and no thread.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/room.h"
#include "services/room/room_service.h"

namespace pa::room {
namespace {

std::size_t ThreadsOfThisProcess() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

// Frames (one Pump each) until `done`; false after `limit`.
template <typename Pred>
bool FramesUntil(RoomService& service, Pred done, int limit = 20) {
  for (int i = 0; i < limit && !done(); ++i)
    service.Pump();
  return done();
}

TEST(LocalRoomService, AGameJoinsItsOwnRoomWithinFramesStartingNoThread) {
  const std::size_t threads = ThreadsOfThisProcess();
  auto service = RoomService::StartLocal();
  ASSERT_TRUE(service);
  EXPECT_TRUE(service->embedded());
  EXPECT_EQ(service->port(), 0) << "no socket is bound";
  RoomClient& client = service->client();
  client.SetPlayerName("Alice");
  ASSERT_TRUE(client.ConnectUsingSettings("0.0.1"));
  EXPECT_FALSE(client.inLobby()) << "nothing is answered inside the call";
  ASSERT_TRUE(FramesUntil(*service, [&] { return client.inLobby(); }));
  ASSERT_TRUE(client.JoinOrCreateRoom("Battle", RoomOptions{4, true}));
  ASSERT_TRUE(FramesUntil(*service, [&] { return client.inRoom(); }));
  EXPECT_EQ(client.roomName(), "Battle");
  EXPECT_TRUE(client.isMasterClient());
  ASSERT_TRUE(client.localPlayer());
  EXPECT_EQ(client.localPlayer()->nickName, "Alice");
  EXPECT_EQ(ThreadsOfThisProcess(), threads);
  ASSERT_TRUE(client.LeaveRoom());
  EXPECT_TRUE(FramesUntil(*service, [&] { return !client.inRoom(); }));
  service.reset();
  EXPECT_EQ(ThreadsOfThisProcess(), threads);
}

}  // namespace
}  // namespace pa::room
