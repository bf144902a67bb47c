/*
 * Checks how the network manager turns a room service's reports into its own state, and how the
 * master client shares an object's position. A test calls Connect, lets the fake room report the
 * lobby, asks for a room and then reports success, failure or a disconnect. The state follows
 * those reports, and a join refused because the room is full leads straight to another join under
 * a longer name. The transform tests build on the same fixture and enter a room first, since
 * sending depends on who is its master.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/fake_room.h"
#include "engine/runtime.h"
#include "game/battle/net/network_manager.h"
#include "game/battle/net/network_transform.h"
#include "platform/access/network_view_access.h"
#include "platform/engine.h"

namespace {

using State = NetworkManager::State;

class NetworkManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake is installed before the manager exists, so that the manager finds it when it
    // registers for the room's reports.
    pa::InstallServices({.room = &room});
    manager = pa::GameObject::Create("GameManager")->AddComponent<NetworkManager>();
  }
  // Objects go first, while the fake room is still installed, because a manager being destroyed
  // takes itself off the room's targets.
  void TearDown() override {
    runtime.Clear();
    pa::InstallServices({});
  }
  // Every join so far in order, with the manager's own retries among them.
  std::vector<std::string> JoinNames() const {
    std::vector<std::string> names;
    for (const auto& j : room.joins)
      names.push_back(j.name);
    return names;
  }

  // Declared before the runtime, and so destroyed after it: objects the runtime still holds never
  // outlive the room they use.
  FakeRoom room;
  pa::Runtime runtime;
  NetworkManager* manager = nullptr;
};

// Follows one connection from start to end. Connect sets its state at once; the later changes come
// from the room's reports.
TEST_F(NetworkManagerTest, ConnectsJoinsAndReportsEachStep) {
  manager->Connect("Hero");
  EXPECT_EQ(room.playerName(), "Hero");
  EXPECT_EQ(room.version, "0.0.1");
  EXPECT_EQ(room.sendRate(), 30);
  EXPECT_EQ(manager->state, State::Connect);

  room.ReachLobby();
  EXPECT_EQ(manager->state, State::LobbyJoined);

  manager->JoinOrCreateRoom("Battle", 4);
  ASSERT_EQ(room.joins.size(), 1u);
  EXPECT_EQ(room.joins[0].options.maxPlayers, 4);
  EXPECT_TRUE(room.joins[0].options.publishUserId);
  // Asking for a room changes no state; RoomJoined waits for the room's own report.
  EXPECT_EQ(manager->state, State::LobbyJoined);

  room.EnterRoom({FakeRoom::Player(1, "Hero", true)});
  EXPECT_EQ(manager->state, State::RoomJoined);

  room.GoDown(pa::DisconnectCause::Timeout);
  EXPECT_EQ(manager->state, State::Initialize);
}

// The number goes onto the last name tried, not onto the first one, which is why the third name is
// "Zonbi12" and not "Zonbi2". The first join keeps the limit the caller gave, 2, and the retries
// ask for 4. The state stays LobbyJoined all the while.
TEST_F(NetworkManagerTest, EachRetryAppendsToTheNameThatFailedWithFourPlayers) {
  manager->Connect("Hero");
  room.ReachLobby();
  manager->JoinOrCreateRoom("Zonbi", 2);
  for (int i = 0; i < 3; ++i)
    room.FailJoin();
  EXPECT_EQ(JoinNames(), (std::vector<std::string>{"Zonbi", "Zonbi1", "Zonbi12", "Zonbi123"}));
  EXPECT_EQ(room.joins[0].options.maxPlayers, 2);
  for (std::size_t i = 1; i < room.joins.size(); ++i)
    EXPECT_EQ(room.joins[i].options.maxPlayers, 4) << room.joins[i].name;
  EXPECT_EQ(manager->state, State::LobbyJoined);
}

// Another name helps only against a full room: a server that holds no more rooms, or refuses
// the name, refuses every longer one too, so the manager stops and says the server is full.
TEST_F(NetworkManagerTest, OnlyAFullRoomIsRetriedUnderTheNextName) {
  // One character short of the limit, so a single digit still fits and a second would not. The
  // second refusal therefore ends the retries.
  const std::string longest(NetworkManager::ROOM_NAME_MAX - 1, 'B');
  struct Case {
    const char* what;
    std::string first;
    // The answers in order, one for each join; a retry has to be made before the next answer can
    // reach it.
    std::vector<pa::JoinFailure> failures;
    std::vector<std::string> joins;
    bool full;
  };
  const Case cases[] = {
      {"no more rooms", "Battle", {pa::JoinFailure::TooManyRooms}, {"Battle"}, true},
      {"a refused name", "Battle", {pa::JoinFailure::InvalidName}, {"Battle"}, true},
      {"full, then no more rooms",
       "Battle",
       {pa::JoinFailure::GameFull, pa::JoinFailure::TooManyRooms},
       {"Battle", "Battle1"},
       true},
      {"full up to the longest name",
       longest,
       {pa::JoinFailure::GameFull, pa::JoinFailure::GameFull},
       {longest, longest + "1"},
       true},
      {"full", "Battle", {pa::JoinFailure::GameFull}, {"Battle", "Battle1"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Room and manager are shared by the cases, so the joins of the case before are dropped here,
    // and Connect must clear its full flag.
    room.joins.clear();
    manager->Connect("Hero");
    EXPECT_FALSE(manager->full);
    room.ReachLobby();
    manager->JoinOrCreateRoom(c.first, 4);
    for (const pa::JoinFailure failure : c.failures)
      room.FailJoin(failure);
    EXPECT_EQ(JoinNames(), c.joins);
    EXPECT_EQ(manager->full, c.full);
  }
}

// Two refusals leave the manager at "Battle12". Connect has to reset both the name and the number,
// or the next refusal would not lead to "Battle1".
TEST_F(NetworkManagerTest, ANewConnectStartsTheRetriesAgainFromThePlainName) {
  manager->Connect("Hero");
  room.ReachLobby();
  manager->JoinOrCreateRoom("Battle", 4);
  room.FailJoin();
  room.FailJoin();
  manager->Connect("Hero");
  room.ReachLobby();
  manager->JoinOrCreateRoom("Battle", 4);
  room.FailJoin();
  EXPECT_EQ(JoinNames(),
            (std::vector<std::string>{"Battle", "Battle1", "Battle12", "Battle", "Battle1"}));
}

// StartRoutine runs the routine up to its first wait, so the disconnect is asked for before any
// frame passes. The routine then stays open until the room reports it, however many frames that
// takes.
TEST_F(NetworkManagerTest, LeaveNetworkEndsOnlyOnceTheDisconnectIsReported) {
  manager->Connect("Hero");
  room.ReachLobby();
  const pa::RoutineHandle leave = manager->StartRoutine(manager->LeaveNetwork());
  EXPECT_EQ(room.disconnects, 1);
  runtime.StepFrames(5);
  EXPECT_FALSE(leave.done());
  room.GoDown();
  runtime.Step();
  EXPECT_TRUE(leave.done());
}

// The report has already come and no other will follow. LeaveNetwork must look at the present
// state, because waiting for a new report would never end.
TEST_F(NetworkManagerTest, ADisconnectReportedBeforeTheWaitEndsLeaveAtItsFirstCheck) {
  manager->Connect("Hero");
  room.GoDown(pa::DisconnectCause::ServerUnreachable);
  const pa::RoutineHandle leave = manager->StartRoutine(manager->LeaveNetwork());
  runtime.Step();
  EXPECT_TRUE(leave.done());
}

// A target left behind would have the room call into a destroyed object.
TEST_F(NetworkManagerTest, HandlersStopWhenTheManagerIsDestroyed) {
  pa::Object::Destroy(manager->gameObject());
  runtime.Step();
  EXPECT_TRUE(room.targets.empty());
}

// Puts one networked object into a room where the local player, actor 1, is the master.
class NetworkTransformTest : public NetworkManagerTest {
 protected:
  void SetUp() override {
    // The base fixture has to run first: it installs the room that is entered next.
    NetworkManagerTest::SetUp();
    room.EnterRoom({FakeRoom::Player(1, "A", true), FakeRoom::Player(2, "B")});
    pa::GameObject* thing = pa::GameObject::Create("Thing");
    auto* view = thing->AddComponent<pa::NetworkView>();
    pa::NetworkViewAccess::SetIdentity(*view, 7, 0, 1);
    moving = thing->AddComponent<NetworkTransform>();
    thing->transform()->SetPosition({1.5f, -2, 0});
  }
  NetworkTransform* moving = nullptr;
};

// Checked on both sides of the interval: nothing after 1.9 seconds, one call after 2.1 and a
// second after 4.2. Only x and y are sent.
TEST_F(NetworkTransformTest, TheMasterSendsThePositionEveryTwoSecondsToTheOthers) {
  runtime.StepSeconds(1.9);
  EXPECT_TRUE(room.CallsOf("UpdatePositionRPC").empty());
  runtime.StepSeconds(0.2);
  const auto sent = room.CallsOf("UpdatePositionRPC");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, pa::RpcTarget::Others);
  EXPECT_EQ(pa::RoomArg<pa::NetVector2>(sent[0].args, 0), (pa::NetVector2{1.5f, -2}));
  runtime.StepSeconds(2.1);
  EXPECT_EQ(room.CallsOf("UpdatePositionRPC").size(), 2u);
}

TEST_F(NetworkTransformTest, OnlyTheMasterSendsAndANewMasterStartsAtItsNextInterval) {
  room.masterActor = 2;
  runtime.StepSeconds(5);
  EXPECT_TRUE(room.CallsOf("UpdatePositionRPC").empty());
  // A client that is not the master holds its timer at 0. Had the five seconds been counted, it
  // would send the moment it became master.
  EXPECT_EQ(moving->delay, 0);
  room.masterActor = 1;
  runtime.StepSeconds(2.1);
  EXPECT_EQ(room.CallsOf("UpdatePositionRPC").size(), 1u);
}

// Dispatch delivers the call as if actor 2 had sent it. The two values become x and y, and z is 0.
TEST_F(NetworkTransformTest, TheRemoteCallPlacesTheObjectOnTheGround) {
  auto* view = moving->GetComponent<pa::NetworkView>();
  pa::NetworkViewAccess::Dispatch(*view, "UpdatePositionRPC", {pa::NetVector2{3, 4}}, {2});
  EXPECT_EQ(moving->transform()->position(), (pa::Vector3{3, 4, 0}));
}

}  // namespace
