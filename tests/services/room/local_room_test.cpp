// The room logic and its clients in one process and one thread, joined in memory, pumped a
// frame at a time as a page pumps them.

#include "services/room/local_room.h"

#include <gtest/gtest.h>

#include <memory>

#include "test_peer.h"

namespace pa::room::testing {
namespace {

class LocalRoomTest : public ::testing::Test {
 protected:
  void Make(ServerSettings settings = {}) { room_ = std::make_unique<LocalRoom>(settings); }

  std::unique_ptr<TestPeer> Peer(const std::string& name) {
    auto p = std::make_unique<TestPeer>(room_->Connect(), name);
    peers_.push_back(p.get());
    return p;
  }

  // One frame: the room first, then every client, as a page's frame does.
  void Frame() {
    room_->Pump();
    for (auto* p : peers_)
      p->client.Pump();
  }

  // Frames until `done` holds; false after `limit` frames. No clock is involved but the
  // room's tick, so a test waits for states a few real milliseconds at most.
  template <typename Pred>
  bool FramesUntil(Pred done, int limit = 200) {
    for (int i = 0; i < limit && !done(); ++i) {
      Frame();
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  void Join(TestPeer& p, const std::string& room) {
    ASSERT_TRUE(p.client.ConnectUsingSettings("0.0.1"));
    ASSERT_TRUE(FramesUntil([&] { return p.client.inLobby(); })) << "no lobby";
    ASSERT_TRUE(p.client.JoinOrCreateRoom(room, RoomOptions{4, true}));
    ASSERT_TRUE(FramesUntil([&] { return p.client.inRoom(); })) << "not joined";
  }

  std::unique_ptr<LocalRoom> room_;
  std::vector<TestPeer*> peers_;
};

TEST_F(LocalRoomTest, PlayersMeetAndSeeEachOthersObjectsCallsAndStates) {
  Make();
  auto a = Peer("Alice"), b = Peer("Bob");
  Join(*a, "Battle");
  Join(*b, "Battle");
  ASSERT_TRUE(FramesUntil([&] { return a->Saw("entered 2"); }));
  EXPECT_TRUE(a->client.isMasterClient());
  EXPECT_EQ(b->client.localPlayer()->actorNumber, 2);
  EXPECT_EQ(b->client.FindPlayer(1)->nickName, "Alice");

  const int view = a->client.Instantiate("Player/Moulds/Player", {1, 2, 0}, {}, 0, false);
  a->client.Rpc(view, "SetupRPC", RpcTarget::Others, {std::string("Alice")});
  SyncState state;
  state.position = {3, 4, 0};
  a->client.Sync(view, state);
  ASSERT_TRUE(FramesUntil([&] { return b->rpcs.size() == 1 && b->syncs > 0; }));
  ASSERT_EQ(b->objects.size(), 1u);
  EXPECT_EQ(b->objects[0].viewId, view);
  EXPECT_EQ(b->objects[0].owner, 1);
  EXPECT_EQ(b->rpcs[0].method, "SetupRPC");
  EXPECT_EQ(b->rpcs[0].sender, 1);
  EXPECT_EQ(b->lastSync, state);
  EXPECT_TRUE(a->rpcs.empty());

  // A late joiner gets the object as it is now.
  auto c = Peer("Carol");
  Join(*c, "Battle");
  ASSERT_TRUE(FramesUntil([&] { return c->objects.size() == 1; }));
  ASSERT_TRUE(c->objects[0].state.has_value());
  EXPECT_EQ(*c->objects[0].state, state);

  a->client.Disconnect();
  ASSERT_TRUE(FramesUntil([&] { return b->Saw("gone 1") && c->Saw("gone 1"); }));
  EXPECT_TRUE(b->Saw("destroy " + std::to_string(view)));
  EXPECT_TRUE(b->client.isMasterClient());
  EXPECT_TRUE(a->Saw("disconnected " + std::to_string(int(DisconnectCause::ClientRequest))));
}

// Every way a link ends, told to the game as the ENet client tells it.
TEST_F(LocalRoomTest, ALinkEndsWithItsCause) {
  struct Case {
    const char* name;
    ServerSettings settings;
    std::string playerName;
    bool second;       // the case is played by a second player, the first one stays
    bool destroyRoom;  // the room goes away under the player
    DisconnectCause cause;
  };
  ServerSettings onePlayer;
  onePlayer.maxPeers = 1;
  const Case cases[] = {
      {"name too long", {}, std::string(40, 'x'), false, false, DisconnectCause::Refused},
      {"server full", onePlayer, "p", true, false, DisconnectCause::Refused},
      {"room gone", {}, "p", false, true, DisconnectCause::ServerClosed},
  };
  for (const auto& tc : cases) {
    peers_.clear();
    Make(tc.settings);
    std::unique_ptr<TestPeer> first;
    if (tc.second) {
      first = Peer("first");
      Join(*first, "Battle");
    }
    auto p = Peer(tc.playerName);
    ASSERT_TRUE(p->client.ConnectUsingSettings("0.0.1")) << tc.name;
    if (tc.destroyRoom) {
      ASSERT_TRUE(FramesUntil([&] { return p->client.inLobby(); })) << tc.name;
      room_.reset();
      p->client.Pump();
    } else {
      ASSERT_TRUE(FramesUntil([&] { return !p->log.empty() && !p->client.isConnected(); }))
          << tc.name;
    }
    ASSERT_FALSE(p->log.empty()) << tc.name;
    EXPECT_EQ(p->log.back(), "disconnected " + std::to_string(int(tc.cause))) << tc.name;
    EXPECT_FALSE(p->client.isConnected()) << tc.name;
    if (first) {
      EXPECT_TRUE(first->client.inRoom()) << tc.name;
    }
  }
}

TEST_F(LocalRoomTest, AClientConnectsAgainAfterLeaving) {
  Make();
  auto a = Peer("a");
  Join(*a, "Battle");
  a->client.Disconnect();
  const auto left = "disconnected " + std::to_string(int(DisconnectCause::ClientRequest));
  ASSERT_TRUE(FramesUntil([&] { return a->Saw(left); }));
  Join(*a, "Battle");
  EXPECT_EQ(a->client.localPlayer()->actorNumber, 1);  // a room of its own again
  EXPECT_EQ(room_->Metrics().peers, 1u);
  EXPECT_EQ(room_->Metrics().rooms, 1u);
}

}  // namespace
}  // namespace pa::room::testing
