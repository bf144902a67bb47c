// The room service end to end: a real arena-room process on loopback and several clients.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "server_process.h"
#include "services/room/protocol.h"
#include "test_peer.h"

namespace pa::room::testing {
namespace {

using namespace std::chrono_literals;

// Gives each test its own server process and the steps its players share. Peer builds a client,
// Connect takes it to the lobby and Join takes it into a room, connecting first where needed.
// Nothing moves unless clients are pumped, so each wait names the peers that must stay alive
// during it.
class RoomNet : public ::testing::Test {
 protected:
  // The one-second time-out keeps tests of lost players short, and the high rate lets a test send
  // hundreds of messages without losing some to the limit.
  void SetUp() override { StartServer({"--timeout-ms", "1000", "--rate", "1000"}); }

  // Can be called again to replace the server. The arguments given here are then the whole set,
  // with nothing carried over from SetUp. Call it before Peer, since a peer takes the port of the
  // server that is current when it is made.
  void StartServer(std::vector<std::string> args) {
    server_ = std::make_unique<ServerProcess>(std::move(args));
    // A fatal assertion in a helper returns from the helper alone; a test that called it goes on
    // with its next line.
    ASSERT_TRUE(server_->Running()) << "arena-room did not start";
  }

  std::unique_ptr<TestPeer> Peer(const std::string& name) {
    return std::make_unique<TestPeer>(server_->Port(), name);
  }

  void Connect(TestPeer& p, const std::string& version = "0.0.1") {
    ASSERT_TRUE(p.client.ConnectUsingSettings(version));
    ASSERT_TRUE(PumpUntil(WithPlaying(p), [&] { return p.client.inLobby(); })) << "no lobby";
  }

  // `version` matters only when the peer still has to connect. One already in the lobby keeps the
  // version it connected with.
  void Join(TestPeer& p, const std::string& room, std::uint8_t max = 4,
            const std::string& version = "0.0.1", bool publish = true) {
    if (!p.client.inLobby()) Connect(p, version);
    ASSERT_TRUE(p.client.JoinOrCreateRoom(room, RoomOptions{max, publish}));
    ASSERT_TRUE(PumpUntil(WithPlaying(p), [&] { return p.client.inRoom(); })) << "not joined";
  }

  // Works on a copy, so `p` does not stay in playing_, and adds `p` only if it is missing. The
  // pointers do not own their peers, so a peer in playing_ must outlive the waits that use it.
  std::vector<TestPeer*> WithPlaying(TestPeer& p) const {
    auto peers = playing_;
    if (std::find(peers.begin(), peers.end(), &p) == peers.end()) peers.push_back(&p);
    return peers;
  }

  std::unique_ptr<ServerProcess> server_;
  // Players already in the game, pumped while another one connects or joins as a game pumps
  // every frame: a player left silent past its time-out is dropped by the server and by its
  // own client, and a slow machine makes joining take that long.
  std::vector<TestPeer*> playing_;
};

TEST_F(RoomNet, JoinOrCreateNumbersActorsInJoinOrderAndPublishesPlayers) {
  auto a = Peer("Alice"), b = Peer("Bob");
  Connect(*a);
  // The whole log is compared, so an extra or repeated callback before the first join fails too.
  EXPECT_EQ(a->log, (std::vector<std::string>{"connected", "lobby"}));
  Join(*a, "Battle");
  Join(*b, "Battle");
  ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return a->Saw("entered 2"); }));

  EXPECT_EQ(a->client.localPlayer()->actorNumber, 1);
  EXPECT_EQ(b->client.localPlayer()->actorNumber, 2);
  EXPECT_TRUE(a->client.isMasterClient());
  EXPECT_FALSE(b->client.isMasterClient());
  EXPECT_EQ(b->client.masterClient()->actorNumber, 1);
  EXPECT_EQ(a->client.roomMaxPlayers(), 4);
  const auto seenByB = b->client.playerList();
  ASSERT_EQ(seenByB.size(), 2u);
  EXPECT_EQ(seenByB[0].nickName, "Alice");
  EXPECT_EQ(seenByB[1].nickName, "Bob");
  EXPECT_TRUE(seenByB[1].isLocal);
  // Join publishes user ids by default, so Bob can see Alice's.
  // UserIdsStayHiddenUnlessTheRoomPublishesThem covers the other setting.
  EXPECT_EQ(seenByB[0].userId, a->client.UserId());
  EXPECT_FALSE(a->client.UserId().empty());
  EXPECT_NE(a->client.UserId(), b->client.UserId());
}

TEST_F(RoomNet, UserIdsStayHiddenUnlessTheRoomPublishesThem) {
  auto a = Peer("a"), b = Peer("b");
  Join(*a, "Quiet", 4, "0.0.1", false);
  Join(*b, "Quiet", 4, "0.0.1", false);
  EXPECT_EQ(b->client.FindPlayer(1)->userId, "");
  EXPECT_EQ(b->client.FindPlayer(1)->nickName, "a");
}

TEST_F(RoomNet, AFullRoomAnswersWithAJoinFailureAndTheOverflowNameWorks) {
  auto a = Peer("a"), b = Peer("b"), c = Peer("c");
  Join(*a, "Zonbi", 2);
  Join(*b, "Zonbi", 2);
  Connect(*c);
  // Asked directly, because Join would assert that the room was entered. The refusal leaves the
  // client in the lobby, from where it can try another name at once. "Zonbi1" is a new room with
  // its own numbering, so c becomes actor 1 there.
  ASSERT_TRUE(c->client.JoinOrCreateRoom("Zonbi", RoomOptions{2, true}));
  ASSERT_TRUE(PumpUntil({c.get()}, [&] { return c->Saw("join failed 1"); }));
  EXPECT_FALSE(c->client.inRoom());
  EXPECT_TRUE(c->client.inLobby());
  Join(*c, "Zonbi1", 4);
  EXPECT_EQ(c->client.roomName(), "Zonbi1");
  EXPECT_EQ(c->client.localPlayer()->actorNumber, 1);
}

TEST_F(RoomNet, DifferentGameVersionsNeverMeet) {
  auto a = Peer("a"), b = Peer("b");
  Join(*a, "Battle", 4, "0.0.1");
  Join(*b, "Battle", 4, "0.0.2");
  // There is no event to wait for when nothing should happen, so both are pumped for a while to
  // let a wrong "entered" message arrive.
  PumpFor({a.get(), b.get()}, 100ms);
  EXPECT_EQ(a->client.playerCount(), 1);
  EXPECT_EQ(b->client.playerCount(), 1);
  EXPECT_TRUE(b->client.isMasterClient());
}

TEST_F(RoomNet, MasterPassesToTheLowestActorAndActorNumbersAreNeverReused) {
  auto a = Peer("a"), b = Peer("b"), c = Peer("c");
  Join(*a, "Event");
  Join(*b, "Event");
  Join(*c, "Event");
  ASSERT_TRUE(a->client.LeaveRoom());
  ASSERT_TRUE(PumpUntil({a.get(), b.get(), c.get()},
                        [&] { return b->Saw("master 2") && c->Saw("master 2"); }));
  EXPECT_TRUE(b->client.isMasterClient());
  EXPECT_TRUE(c->Saw("gone 1"));
  // Back in the lobby, the leaver rejoins under a fresh number.
  ASSERT_TRUE(PumpUntil({a.get()}, [&] { return a->client.inLobby(); }));
  EXPECT_TRUE(a->Saw("left room"));
  Join(*a, "Event");
  // Numbers 1 to 3 were given to a, b and c, so a returns as 4. The master stays actor 2, and when
  // b goes it passes to 3, the lowest number left.
  EXPECT_EQ(a->client.localPlayer()->actorNumber, 4);
  EXPECT_EQ(a->client.masterClient()->actorNumber, 2);

  b->client.Disconnect();
  ASSERT_TRUE(PumpUntil({a.get(), b.get(), c.get()},
                        [&] { return a->Saw("master 3") && c->Saw("master 3"); }));
  EXPECT_TRUE(b->Saw("disconnected 1"));
  EXPECT_TRUE(c->client.isMasterClient());
}

TEST_F(RoomNet, LateJoinerGetsLiveObjectsWithTheirLatestStateButNotThoseOfALeaver) {
  auto a = Peer("a"), b = Peer("b"), c = Peer("c");
  a->client.SetSendRate(100);
  Join(*a, "Battle");
  Join(*b, "Battle");
  const int player = a->client.Instantiate("Player/Moulds/Player", {1, 2, 0}, {}, 0, false);
  const int rules = a->client.Instantiate("Game/GameRule", {}, {}, 0, true);
  const int leaverObject = b->client.Instantiate("Player/Moulds/Player", {}, {}, 0, false);
  ASSERT_NE(player, 0);
  ASSERT_NE(rules, 0);
  SyncState state;
  state.position = {5, 6, 0};
  state.scale = {-1, 1, 1};
  state.parameters = {{"state", 1}};
  a->client.Sync(player, state);
  // A state seen by b has passed through the server, so the server has one to give to c later. The
  // count for a is 1 because `objects` lists what others made: a made two objects itself and sees
  // only b's.
  ASSERT_TRUE(
      PumpUntil({a.get(), b.get()}, [&] { return b->syncs > 0 && a->objects.size() == 1; }));
  b->client.LeaveRoom();
  ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return a->Saw("gone 2"); }));

  Join(*c, "Battle");
  ASSERT_TRUE(PumpUntil({c.get()}, [&] { return c->objects.size() == 2; }));
  // Two objects have arrived by now. The extra time lets a third one, wrongly kept from the player
  // who left, show up before the count is checked again.
  PumpFor({a.get(), c.get()}, 50ms);
  ASSERT_EQ(c->objects.size(), 2u);
  EXPECT_EQ(c->objects[0].viewId, player);
  EXPECT_EQ(c->objects[0].owner, 1);
  EXPECT_EQ(c->objects[0].path, "Player/Moulds/Player");
  ASSERT_TRUE(c->objects[0].state.has_value());
  EXPECT_EQ(*c->objects[0].state, state);
  EXPECT_EQ(c->objects[1].viewId, rules);
  EXPECT_EQ(c->objects[1].owner, 0);
  EXPECT_FALSE(c->client.FindObject(leaverObject));
}

TEST_F(RoomNet, OwnersObjectsGoWithThemAndRoomObjectsStay) {
  auto a = Peer("a"), b = Peer("b"), c = Peer("c");
  Join(*a, "Zonbi");
  Join(*b, "Zonbi");
  Join(*c, "Zonbi");
  const int rules = a->client.Instantiate("Game/GameRule", {}, {}, 0, true);
  const int mine = a->client.Instantiate("Player/Moulds/Player", {}, {}, 0, false);
  ASSERT_TRUE(PumpUntil({a.get(), b.get(), c.get()},
                        [&] { return b->objects.size() == 2 && c->objects.size() == 2; }));
  a->client.Disconnect();
  ASSERT_TRUE(
      PumpUntil({a.get(), b.get(), c.get()}, [&] { return b->Saw("gone 1") && c->Saw("gone 1"); }));
  // No pumping happens between "gone 1" and these checks, so the object's removal has to reach the
  // others no later than the news that its owner left.
  for (auto* p : {b.get(), c.get()}) {
    EXPECT_TRUE(p->Saw("destroy " + std::to_string(mine)));
    EXPECT_FALSE(p->Saw("destroy " + std::to_string(rules)));
    EXPECT_TRUE(p->client.FindObject(rules));
  }
  // The new master speaks for the room object.
  EXPECT_TRUE(b->client.isMasterClient());
  // Actor 1 made this object, but it belongs to the room, so the call is allowed to b only because
  // b is now the master.
  b->client.Rpc(rules, "GameStateRPC", RpcTarget::Others, {std::int32_t{3}});
  ASSERT_TRUE(PumpUntil({b.get(), c.get()}, [&] { return c->rpcs.size() == 1; }));
  EXPECT_EQ(c->rpcs[0].sender, 2);
}

// With a nonzero `actor` the call goes through RpcTo and `target` is not used.
struct TargetCase {
  const char* name;
  RpcTarget target;
  int actor;                   // 0: by target
  std::vector<int> receivers;  // actor numbers, the sender is actor 2
};

TEST_F(RoomNet, RemoteCallsReachExactlyTheirTargetsStampedWithTheSender) {
  auto a = Peer("a"), b = Peer("b"), c = Peer("c");
  Join(*a, "Battle");
  Join(*b, "Battle");
  Join(*c, "Battle");
  // Indexed by actor number, which follows the order of the joins above. Numbers start at 1, so
  // slot 0 is a filler.
  TestPeer* byActor[] = {nullptr, a.get(), b.get(), c.get()};
  const int rules = a->client.Instantiate("Game/GameRule", {}, {}, 0, true);
  ASSERT_TRUE(PumpUntil({a.get(), b.get(), c.get()},
                        [&] { return b->objects.size() == 1 && c->objects.size() == 1; }));
  const TargetCase cases[] = {
      // The sender's own copy of a call to all runs in its NetworkView; the wire skips it.
      {"all", RpcTarget::All, 0, {1, 3}},
      {"others", RpcTarget::Others, 0, {1, 3}},
      {"master", RpcTarget::MasterClient, 0, {1}},
      {"one actor", RpcTarget::Others, 3, {3}},
      {"the sender itself", RpcTarget::Others, 2, {2}},
  };
  // One value of each kind, so each case also checks that arguments keep their types and contents
  // on the way through the server.
  const RoomValues args = {true,  std::uint8_t{7},     std::int16_t{-3}, std::int32_t{40000},
                           0.25f, std::string("名前"), NetVector2{1, 2}, NetVector3{1, 2, 3}};
  for (const auto& tc : cases) {
    for (auto* p : {a.get(), b.get(), c.get()})
      p->rpcs.clear();
    if (tc.actor)
      b->client.RpcTo(rules, tc.name, tc.actor, args);
    else
      b->client.Rpc(rules, tc.name, tc.target, args);
    // Waits for the wanted copies first; the 50 ms after it are for unwanted ones. Without that
    // pause a call relayed to the wrong player could arrive after the counts were checked.
    ASSERT_TRUE(PumpUntil({a.get(), b.get(), c.get()}, [&] {
      return std::all_of(tc.receivers.begin(), tc.receivers.end(),
                         [&](int r) { return !byActor[r]->rpcs.empty(); });
    })) << tc.name;
    PumpFor({a.get(), b.get(), c.get()}, 50ms);
    for (int actor = 1; actor <= 3; ++actor) {
      const bool wanted =
          std::find(tc.receivers.begin(), tc.receivers.end(), actor) != tc.receivers.end();
      const auto& got = byActor[actor]->rpcs;
      ASSERT_EQ(got.size(), wanted ? 1u : 0u) << tc.name << " at actor " << actor;
      if (!wanted) continue;
      EXPECT_EQ(got[0].method, tc.name);
      EXPECT_EQ(got[0].sender, 2);
      EXPECT_EQ(got[0].viewId, rules);
      EXPECT_EQ(got[0].args, args);
    }
  }
}

TEST_F(RoomNet, CallsAndEventsArriveInTheOrderTheyWereSent) {
  auto a = Peer("a"), b = Peer("b");
  Join(*a, "Battle");
  Join(*b, "Battle");
  std::vector<std::int32_t> seen;
  b->client.AddEventHandler([&](const RoomEvent& e) {
    EXPECT_EQ(e.sender, 1);
    // Stored negated and turned back when the values are merged below, which keeps event values
    // apart from call arguments.
    seen.push_back(-std::get<std::int32_t>(e.content.at(0)));
  });
  const int view = a->client.Instantiate("Player/Moulds/Player", {}, {}, 0, false);
  constexpr int kCount = 200;
  for (int i = 1; i <= kCount; ++i) {
    if (i % 10 == 0)
      a->client.RaiseEvent(5, {std::int32_t{i}});
    else
      a->client.Rpc(view, "HPChangeRPC", RpcTarget::Others, {std::int32_t{i}});
    // Pumps now and then so that the messages go out in several batches, not all in the final
    // wait.
    if (i % 50 == 0) a->client.Pump();
  }
  ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] {
    return b->rpcs.size() + seen.size() == static_cast<std::size_t>(kCount);
  }));
  std::vector<std::int32_t> order;
  std::size_t r = 0, e = 0;
  // Draws each number from the list it must be in: multiples of ten from the 20 events, the rest
  // from the 180 calls. For i = 20 it takes seen[1], which is -20, and turns it back to 20. A
  // swapped pair within either list puts a wrong number at its place.
  for (int i = 1; i <= kCount; ++i) {
    if (i % 10 == 0)
      order.push_back(-seen.at(e++));
    else
      order.push_back(std::get<std::int32_t>(b->rpcs.at(r++).args.at(0)));
  }
  for (int i = 1; i <= kCount; ++i)
    ASSERT_EQ(order[i - 1], i);
}

TEST_F(RoomNet, CallsAndStatesOnAnotherPlayersObjectAreDroppedAndCounted) {
  auto a = Peer("a"), b = Peer("b"), c = Peer("c");
  Join(*a, "Battle");
  Join(*b, "Battle");
  Join(*c, "Battle");
  const int aView = a->client.Instantiate("Player/Moulds/Player", {}, {}, 0, false);
  ASSERT_TRUE(PumpUntil({a.get(), b.get(), c.get()},
                        [&] { return b->objects.size() == 1 && c->objects.size() == 1; }));
  // The client refuses too, so speak the wire directly as a cheating client would.
  auto send = [&](const Message& m, bool reliable) {
    // Goes past the client's own checks, so the server alone has to refuse these. The forged state
    // is sent unreliably and the others reliably.
    const auto bytes = Encode(m);
    b->client.SendRawForTest(bytes.data(), bytes.size(), reliable);
  };
  send(RpcMsg{aView, "HPChangeRPC", 1, 0, {std::int32_t{-1}}}, true);
  SyncState forged;
  forged.position = {99, 99, 0};
  send(SyncMsg{aView, forged}, false);
  send(DestroyMsg{aView}, true);
  send(InstantiateMsg{aView + 1, "Player/Moulds/Player", {}, {}, 0, false}, true);  // a's range
  // This id lies in b's own range, so the room-object flag is what makes it wrong: only the master
  // may create room objects.
  send(InstantiateMsg{2 * kViewIdsPerActor + 9, "Game/GameRule", {}, {}, 0, true},
       true);  // not master
  // A fair call after the forged ones proves the connection still works and sets the pace.
  const int bView = b->client.Instantiate("Player/Moulds/Player", {}, {}, 0, false);
  b->client.Rpc(bView, "SetupRPC", RpcTarget::Others, {std::string("b")});
  ASSERT_TRUE(PumpUntil({a.get(), b.get(), c.get()},
                        [&] { return a->rpcs.size() == 1 && c->rpcs.size() == 1; }));
  // The forged state does not travel in order with the reliable call, so it may come later. 150 ms
  // spans about four server ticks, enough for it to be relayed if it had been accepted.
  PumpFor({a.get(), b.get(), c.get()}, 150ms);
  for (auto* p : {a.get(), c.get()}) {
    ASSERT_EQ(p->rpcs.size(), 1u);
    EXPECT_EQ(p->rpcs[0].method, "SetupRPC");
    EXPECT_EQ(p->syncs, 0);
    EXPECT_TRUE(p->client.FindObject(aView));
    // a sees b's object alone; c sees one from each of them. A forged creation that got through
    // would raise both counts.
    EXPECT_EQ(p->objects.size(), p == a.get() ? 1u : 2u);
  }
  std::string printed;
  EXPECT_EQ(server_->Terminate(&printed), 0);
  // One for each of the five forged messages. The space after the number keeps 50 or 51 from
  // matching.
  EXPECT_NE(printed.find("refused 5 "), std::string::npos) << printed;
}

TEST_F(RoomNet, StatesAreCoalescedToTheLatestOncePerTick) {
  auto a = Peer("a"), b = Peer("b");
  a->client.SetSendRate(1000);
  Join(*a, "Battle");
  Join(*b, "Battle");
  const int view = a->client.Instantiate("Player/Moulds/Player", {}, {}, 0, false);
  ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return b->objects.size() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  SyncState s;
  for (int i = 1; i <= 300; ++i) {
    s.position.x = static_cast<float>(i);
    a->client.Sync(view, s);
    a->client.Pump();
    b->client.Pump();
    std::this_thread::sleep_for(1ms);
  }
  // The states in between may be skipped, but the last one must arrive even though nothing newer
  // follows it. Whole numbers this small are exact in a float, so the comparison with 300 is too.
  ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return b->lastSync.position.x == 300; }));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(b->lastSyncView, view);
  // The server ticks at 30 Hz: however fast the owner sends, a peer gets one state a tick.
  EXPECT_LE(b->syncs, static_cast<int>(seconds * 30) + 3) << "in " << seconds << " s";
  // The sending loop lasts at least 0.3 s, so a run of that length may deliver at most 0.3 * 30 +
  // 3 = 12 of the 300 states. The 3 allows for ticks at either end of the measured time.
  EXPECT_GE(b->syncs, 1);
}

TEST_F(RoomNet, AKilledClientTimesOutAndLeavesItsRoom) {
  auto a = Peer("a");
  Join(*a, "Battle");
  const auto port = server_->Port();
  const pid_t child = fork();
  // The child must leave through _exit and never return from here. Otherwise it would run the rest
  // of the test as a second copy and destroy its copy of the fixture, with the server object in
  // it.
  if (child == 0) {
    // A second process that joins and then waits to be killed.
    TestPeer p(port, "doomed");
    if (!p.client.ConnectUsingSettings("0.0.1")) _exit(1);
    PumpUntil({&p}, [&] { return p.client.inLobby(); });
    p.client.JoinOrCreateRoom("Battle", RoomOptions{4, true});
    PumpUntil(
        {&p}, [] { return false; }, 20s);
    _exit(0);
  }
  ASSERT_GT(child, 0);
  ASSERT_TRUE(PumpUntil({a.get()}, [&] { return a->Saw("entered 2"); }));
  ::kill(child, SIGKILL);
  // Collects the dead child, so it is certain to have ended before the next check.
  waitpid(child, nullptr, 0);
  // SIGKILL leaves the child no chance to say goodbye, so the player is still in the room at this
  // point. It has to go by the server's one-second time-out, well inside the 5 s allowed below.
  EXPECT_FALSE(a->Saw("gone 2"));
  ASSERT_TRUE(PumpUntil(
      {a.get()}, [&] { return a->Saw("gone 2"); }, 5s));
  EXPECT_EQ(a->client.playerCount(), 1);
}

TEST_F(RoomNet, WhenTheServerGoesAwayEveryClientReportsDisconnected) {
  auto a = Peer("a"), b = Peer("b"), c = Peer("c");
  Join(*a, "Battle");
  Join(*b, "Battle");
  Connect(*c);
  // A killed server sends nothing, so each client must notice the silence itself and report
  // Timeout. ASignalledServerSaysGoodbyeAndExitsCleanly is the counterpart, where the cause is
  // ServerClosed. The peers cover both places to be in: a and b in a room, c in the lobby.
  server_->Kill();
  ASSERT_TRUE(PumpUntil({a.get(), b.get(), c.get()}, [&] {
    return !a->client.isConnected() && !b->client.isConnected() && !c->client.isConnected();
  }));
  for (auto* p : {a.get(), b.get(), c.get()}) {
    EXPECT_TRUE(p->Saw("disconnected " + std::to_string(int(DisconnectCause::Timeout))))
        << p->log.back();
    EXPECT_FALSE(p->client.inRoom());
    EXPECT_FALSE(p->client.inLobby());
  }
  EXPECT_TRUE(a->Saw("left room"));
}

TEST_F(RoomNet, ASignalledServerSaysGoodbyeAndExitsCleanly) {
  auto a = Peer("a");
  Join(*a, "Battle");
  // The process has already exited when a is next pumped, so the goodbye must have been sent
  // before the exit and be waiting for a to read.
  EXPECT_EQ(server_->Terminate(nullptr), 0);
  ASSERT_TRUE(PumpUntil({a.get()}, [&] { return !a->client.isConnected(); }));
  EXPECT_TRUE(a->Saw("disconnected " + std::to_string(int(DisconnectCause::ServerClosed))));
}

TEST_F(RoomNet, AServerThatNeverAnswersEndsInADisconnect) {
  const auto port = server_->Port();
  server_->Kill();
  // Uses a port whose server was just killed. As this client was never connected, the cause must
  // be ServerUnreachable and not Timeout.
  TestPeer p(port, "lonely", 500);
  ASSERT_TRUE(p.client.ConnectUsingSettings("0.0.1"));
  ASSERT_TRUE(PumpUntil({&p}, [&] { return !p.log.empty(); }));
  EXPECT_EQ(p.log.back(),
            "disconnected " + std::to_string(int(DisconnectCause::ServerUnreachable)));
}

TEST_F(RoomNet, MalformedDatagramsAreIgnoredWithoutHarm) {
  auto a = Peer("a"), b = Peer("b");
  Join(*a, "Battle");
  Join(*b, "Battle");
  const int view = a->client.Instantiate("Player/Moulds/Player", {}, {}, 0, false);
  ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return b->objects.size() == 1; }));
  // Covers an empty message, a wrong version, unknown types, lengths beyond the data, and blocks
  // of noise below and above the payload limit. Each goes out both reliably and unreliably, so
  // both ways in are tried.
  const std::vector<std::vector<std::uint8_t>> garbage = {
      {},
      {0xff},
      {2, 6, 1, 2, 3},
      {1, 6, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
      {1, 99},
      {1, 7, 1, 250, 1, 2, 3},
      std::vector<std::uint8_t>(1100, 0xab),
      std::vector<std::uint8_t>(5000, 0x01),  // over the payload limit
  };
  for (const auto& g : garbage) {
    a->client.SendRawForTest(g.data(), g.size(), true);
    a->client.SendRawForTest(g.data(), g.size(), false);
  }
  // A proper call on the same connection after the garbage. Its arrival shows that the server
  // neither dropped the player nor lost its place in the reliable stream.
  a->client.Rpc(view, "HPChangeRPC", RpcTarget::Others, {std::int32_t{42}});
  ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return b->rpcs.size() == 1; }));
  EXPECT_EQ(std::get<std::int32_t>(b->rpcs[0].args[0]), 42);
  EXPECT_TRUE(a->client.isConnected());
  EXPECT_EQ(b->client.playerCount(), 2);
}

TEST_F(RoomNet, AnOversizedNameIsRefusedWithAReason) {
  TestPeer p(server_->Port(), std::string(200, 'x'));
  ASSERT_TRUE(p.client.ConnectUsingSettings("0.0.1"));
  ASSERT_TRUE(PumpUntil({&p}, [&] { return !p.log.empty(); }));
  // The whole log is compared, so the client must not report being connected or in the lobby
  // before the refusal.
  EXPECT_EQ(p.log, (std::vector<std::string>{"disconnected " +
                                             std::to_string(int(DisconnectCause::Refused))}));
}

TEST_F(RoomNet, APeerOverItsMessageRateLosesTheExcessOnly) {
  StartServer({"--rate", "20"});
  auto a = Peer("a"), b = Peer("b");
  Join(*a, "Battle");
  Join(*b, "Battle");
  const int view = a->client.Instantiate("Player/Moulds/Player", {}, {}, 0, false);
  for (int i = 0; i < 100; ++i)
    a->client.Rpc(view, "HPChangeRPC", RpcTarget::Others, {i});
  ASSERT_TRUE(PumpUntil({a.get(), b.get()}, [&] { return !b->rpcs.empty(); }));
  PumpFor({a.get(), b.get()}, 200ms);
  // At 20 messages a second, most of 100 calls sent in one go must be lost. The bound of 40 leaves
  // room for those allowed at first and those allowed while the test waits.
  EXPECT_LT(b->rpcs.size(), 40u);
  EXPECT_TRUE(a->client.isConnected());
}

// A crowd connecting at once fills the server's peer slots from the bottom, past the few it
// starts with; freed slots are taken again, and the player in the highest slot plays like
// the one in the lowest.
TEST_F(RoomNet, ACrowdConnectingAtOnceAllGetsInAndTheLastOnePlays) {
  constexpr int kCrowd = 200;
  StartServer({"--max-per-address", "400"});  // the whole crowd comes from this machine
  std::vector<std::unique_ptr<TestPeer>> crowd;
  auto pumpUntilAllInLobby = [&](std::size_t from) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
      bool all = true;
      for (std::size_t i = from; i < crowd.size(); ++i) {
        // Pumps each peer in the round, including those after one that is not ready yet, so no one
        // falls silent while waiting for another. `from` leaves out the peers that have
        // disconnected.
        crowd[i]->client.Pump();
        all = all && crowd[i]->client.inLobby();
      }
      if (all) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  };
  for (int i = 0; i < kCrowd; ++i) {
    // The peers get 5000 as their last argument because one round of pumping covers hundreds of
    // clients, and each waits longer for its turn.
    crowd.push_back(std::make_unique<TestPeer>(server_->Port(), "p" + std::to_string(i), 5000));
    ASSERT_TRUE(crowd.back()->client.ConnectUsingSettings("0.0.1"));
  }
  ASSERT_TRUE(pumpUntilAllInLobby(0)) << "not every player of the crowd got in";

  // The first half leaves; as many come in their place.
  for (int i = 0; i < kCrowd / 2; ++i)
    crowd[static_cast<std::size_t>(i)]->client.Disconnect();
  for (int i = 0; i < kCrowd / 2; ++i) {
    crowd.push_back(std::make_unique<TestPeer>(server_->Port(), "q" + std::to_string(i), 5000));
    ASSERT_TRUE(crowd.back()->client.ConnectUsingSettings("0.0.1"));
  }
  // The vector now holds 300 peers: 0 to 99 have left, 100 to 199 stayed and 200 to 299 are new.
  // Starting at 100 skips those who left.
  ASSERT_TRUE(pumpUntilAllInLobby(kCrowd / 2)) << "freed slots were not taken again";

  auto& first = *crowd[kCrowd / 2];  // stayed from the start
  auto& last = *crowd.back();
  Join(first, "Battle");
  Join(last, "Battle");
  const int view = last.client.Instantiate("Player/Moulds/Player", {}, {}, 0, false);
  ASSERT_TRUE(PumpUntil({&first, &last}, [&] { return first.objects.size() == 1; }));
  last.client.Rpc(view, "HPChangeRPC", RpcTarget::Others, {std::int32_t{5}});
  // Aimed at actor 1, the caller itself, so a copy let through by mistake would raise first.rpcs
  // to 2.
  first.client.RpcTo(view, "HPChangeRPC", 1, {std::int32_t{6}});  // refused: not its object
  ASSERT_TRUE(PumpUntil({&first, &last}, [&] { return !first.rpcs.empty(); }));
  PumpFor({&first, &last}, 50ms);
  EXPECT_EQ(first.rpcs.size(), 1u);
  EXPECT_TRUE(last.rpcs.empty());
}

// One machine holding idle connections cannot fill the server: past its share (16 by default)
// its next connection is told why and closed, and a freed one can be taken again.
TEST_F(RoomNet, OneAddressGetsSixteenConnectionsAndTheNextIsRefused) {
  // Started without arguments so that the default share per address applies.
  StartServer({});
  std::vector<std::unique_ptr<TestPeer>> mine;
  for (int i = 0; i < 16; ++i) {
    mine.push_back(Peer("p" + std::to_string(i)));
    Connect(*mine.back());
    // From here on the peer is pumped during each later Connect; sixteen connections made one
    // after another could otherwise time out while waiting.
    playing_.push_back(mine.back().get());
  }
  auto extra = Peer("extra");
  ASSERT_TRUE(extra->client.ConnectUsingSettings("0.0.1"));
  const std::string refused = "disconnected " + std::to_string(int(DisconnectCause::Refused));
  ASSERT_TRUE(PumpUntil(WithPlaying(*extra), [&] { return extra->Saw(refused); }))
      << ::testing::PrintToString(extra->log);
  EXPECT_FALSE(extra->client.inLobby());
  for (auto* p : playing_)
    EXPECT_TRUE(p->client.inLobby());

  mine.front()->client.Disconnect();
  PumpFor(playing_, 300ms);  // the leaver's goodbye goes out with its pumps
  // The peers were added in the order they were made, so the leaver is the first entry. It is
  // taken out after the pumping, not before, or its goodbye would not be sent.
  playing_.erase(playing_.begin());
  auto next = Peer("next");
  Connect(*next);
  EXPECT_TRUE(next->client.inLobby());
}

// The room shows only what the game shares: a player's own character, and the master's room
// rules; the Zonbi enemies every client makes for itself never go over the wire. A flood of
// copies stops at a player's share.
TEST_F(RoomNet, OnlyTheGamesTemplatesAreSharedAndEachPlayerMakesAtMostSixteen) {
  auto a = Peer("a"), b = Peer("b");
  Join(*a, "Zonbi");  // the master
  Join(*b, "Zonbi");
  playing_ = {a.get(), b.get()};
  struct Case {
    TestPeer* from;
    const char* path;
    bool roomObject;
    bool shared;
  };
  const Case cases[] = {
      {a.get(), "Enemy/Enemy_0002", false, false},
      {a.get(), "Enemy/Enemy_0002", true, false},
      {a.get(), "Player/Moulds/Player", true, false},  // a character is no room object
      {b.get(), "Game/GameRule", false, false},        // nor the rules a player's own
      {a.get(), "Game/GameRule", true, true},
      {b.get(), "Player/Moulds/Player", false, true},
  };
  // How many objects each player has received so far, with a at 0 and b at 1. The counts carry
  // over from case to case because the objects stay in the room.
  std::size_t seenByOther[2] = {0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.roomObject ? " as a room object" : ""));
    TestPeer* other = c.from == a.get() ? b.get() : a.get();
    std::size_t& seen = seenByOther[other == b.get() ? 1 : 0];
    const int view = c.from->client.Instantiate(c.path, {}, {}, 0, c.roomObject);
    // The client gives out a view id even for a creation the server then refuses, so a nonzero id
    // does not mean that the object is shared.
    ASSERT_NE(view, 0);
    if (c.shared) {
      ASSERT_TRUE(PumpUntil(playing_, [&] { return other->objects.size() == seen + 1; }));
      ++seen;
    } else {
      PumpFor(playing_, 150ms);
      EXPECT_EQ(other->objects.size(), seen);
    }
  }
  // b has one character; fifteen more reach a, the rest of a flood does not.
  for (int i = 0; i < 40; ++i)
    b->client.Instantiate("Player/Moulds/Player", {}, {}, 0, false);
  ASSERT_TRUE(PumpUntil(playing_, [&] { return a->objects.size() == 16; }));
  PumpFor(playing_, 200ms);
  EXPECT_EQ(a->objects.size(), 16u);
  std::string printed;
  EXPECT_EQ(server_->Terminate(&printed), 0);
  // Four cases in the table are refused. Of the 40 further creations by b, 15 fill its share of 16
  // and 25 are refused, which makes 4 + 25 = 29.
  EXPECT_NE(printed.find("refused 29 "), std::string::npos) << printed;
}

// A connection is in one room at a time: joining another leaves the first, so fifty
// connections hold no more than fifty rooms and an address no more than its share.
TEST_F(RoomNet, AConnectionHoldsOneRoomAtATime) {
  auto a = Peer("a"), b = Peer("b");
  Join(*a, "Battle");
  // The client asks only from the lobby; a modified one asks from inside the room.
  const auto bytes = Encode(Message{JoinOrCreateMsg{"Battle1", 4, false}});
  a->client.SendRawForTest(bytes.data(), bytes.size(), true);
  playing_ = {a.get()};
  PumpFor(playing_, 200ms);
  Join(*b, "Battle");
  // Had a stayed in "Battle", b would be actor 2 there. Number 1 shows that the room was empty,
  // was closed, and has been made anew for b.
  EXPECT_EQ(b->client.localPlayer()->actorNumber, 1) << "the first room was not given up";
}

// A busy server spreads its players over several sockets of one port; the kernel picks each
// player's socket by address, and players on different sockets still meet and hear each other.
TEST_F(RoomNet, PlayersOnEverySocketOfThePortMeetInOneRoom) {
  StartServer({"--sockets", "4"});
  std::vector<std::unique_ptr<TestPeer>> players;
  for (int i = 0; i < 8; ++i) {
    players.push_back(Peer("p" + std::to_string(i)));
    Join(*players.back(), "Battle", 8);
    playing_.push_back(players.back().get());
  }
  auto& speaker = *players.back();
  const int view = speaker.client.Instantiate("Player/Moulds/Player", {}, {}, 0, false);
  speaker.client.Rpc(view, "HPChangeRPC", RpcTarget::Others, {std::int32_t{3}});
  ASSERT_TRUE(PumpUntil(playing_, [&] {
    // The range stops before the last player, the speaker, since a call to the others does not
    // come back to its sender.
    return std::all_of(players.begin(), players.end() - 1,
                       [](const auto& p) { return p->rpcs.size() == 1; });
  })) << "a player on another socket missed the call";
  EXPECT_EQ(players.front()->rpcs.front().sender, 8);
}

TEST_F(RoomNet, ASecondServerOnTheSamePortIsRefused) {
  // Tried with the default number of sockets and then with exactly one. If either shared the port,
  // the kernel could hand some players' traffic to a process that does not know them.
  ServerProcess second({"--bind", "127.0.0.1:" + std::to_string(server_->Port())});
  EXPECT_FALSE(second.Running());
  ServerProcess oneSocket(
      {"--bind", "127.0.0.1:" + std::to_string(server_->Port()), "--sockets", "1"});
  EXPECT_FALSE(oneSocket.Running());
  auto p = Peer("p");
  Connect(*p);  // the first server still has all of its players' traffic
}

TEST_F(RoomNet, TheServerTakesNoMorePlayersThanItsLimit) {
  // Two sockets with a limit of 3 show that the limit counts players over the whole server;
  // counted per socket, the fourth could get in.
  StartServer({"--max-peers", "3", "--sockets", "2"});
  auto a = Peer("a"), b = Peer("b"), c = Peer("c"), d = Peer("d");
  for (auto* p : {a.get(), b.get(), c.get()})
    Connect(*p);
  ASSERT_TRUE(d->client.ConnectUsingSettings("0.0.1"));
  ASSERT_TRUE(PumpUntil({a.get(), b.get(), c.get(), d.get()}, [&] { return !d->log.empty(); }));
  EXPECT_EQ(d->log.back(), "disconnected " + std::to_string(int(DisconnectCause::Refused)));
  a->client.Disconnect();
  PumpFor({a.get(), b.get(), c.get()}, 100ms);
  auto e = Peer("e");
  Connect(*e);  // a freed place is taken again
}

// A second leave while the first is under way would reach the server after the player's next
// join and throw it out of that room.
TEST_F(RoomNet, ALeaveAskedTwiceLeavesOnceAndTheNextRoomIsKept) {
  auto a = Peer("a");
  Join(*a, "Battle");
  ASSERT_TRUE(a->client.LeaveRoom());
  // Returns false while the first leave is still unanswered, and must send nothing.
  EXPECT_FALSE(a->client.LeaveRoom());
  ASSERT_TRUE(PumpUntil({a.get()}, [&] { return a->client.inLobby(); }));
  Join(*a, "Event");
  // Gives a stray second leave time to reach the server and take effect before the room is
  // checked.
  PumpFor({a.get()}, 100ms);
  EXPECT_TRUE(a->client.inRoom());
  EXPECT_EQ(a->client.roomName(), "Event");
}

}  // namespace
}  // namespace pa::room::testing
