// The network components in a running engine: this process's scene is one player, a raw
// room client is the other, both in a room of a real arena-room process.

#include <gtest/gtest.h>

#include <memory>

#include "engine/runtime.h"
#include "platform/engine.h"
#include "platform/room.h"
#include "server_process.h"
#include "services/room/network_objects.h"
#include "test_peer.h"

namespace pa::room::testing {
namespace {

using namespace std::chrono_literals;

// Records what reaches a component on a networked object: the identity its view had during Awake,
// the remote calls and the animation events. Tests read these fields directly on their own object
// and on the copy of the other player's.
struct Probe : Component {
  int awakeViewId = -1;
  bool awakeMine = false;
  std::vector<std::pair<std::int32_t, int>> hits;  // argument, sender
  int blows = 0;
  // Needs a NetworkView on the same object, which the mould provides. The id and ownership are
  // stored here rather than read later, because the tests check that they are already right at
  // this moment.
  void Awake() override {
    auto* view = GetComponent<NetworkView>();
    awakeViewId = view->viewID();
    awakeMine = view->isMine();
    view->RegisterRPC(this, "HitRPC", [this](const RoomValues& args, const RpcInfo& info) {
      // An argument that is missing or not an int32 is recorded as -1, so a mistyped call still
      // leaves an entry that a test can count.
      hits.emplace_back(RoomArg<std::int32_t>(args, 0).value_or(-1), info.sender);
    });
    // Raised by the event in the mould's attack clip, not by a remote call.
    RegisterMessage("Blow", [this](int) { ++blows; });
  }
};

constexpr const char* kMould = "Test/NetMould";

// SetUp calls this for each test, while the registration outlasts the fixture; the flag keeps it
// to once per process.
void RegisterMould() {
  static bool done = false;
  if (done) return;
  done = true;
  Resources::RegisterTemplate(kMould, [](GameObject& root) {
    root.AddComponent<NetworkView>();
    auto* animator = root.AddComponent<Animator>();
    auto controller = std::make_shared<AnimatorController>();
    // Only the attack clip carries an event. A test that sets the "state" parameter to 1000 can
    // therefore tell from Probe's blow count that the clip really played.
    controller->states = {{0, AnimationClip{"idle", 1, true, {}, {}}},
                          {1000, AnimationClip{"attack", 0.5f, false, {{0.05f, "Blow", 0}}, {}}}};
    animator->SetController(controller);
    root.AddComponent<NetworkSync>();
    root.AddComponent<Probe>();
  });
}

// Two players share one server: `local` is wired into the engine and its scene, while `other` is a
// bare client whose log shows what went over the network. Tests step both from one thread, so each
// wait has to go through StepUntil().
class NetworkObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMould();
    ASSERT_TRUE(server.Running());
    local = std::make_unique<EnetRoomClient>(ClientSettings{"127.0.0.1", server.Port(), 1500});
    local->SetPlayerName("here");
    local->SetSendRate(60);
    InstallServices({.room = local.get()});
    AttachNetworkObjects(*local);
    // The local client is pumped as part of every Runtime::Step(), so StepUntil() pumps only the
    // other one by hand.
    runtime.AddPump([this] { local->Pump(); });
    other = std::make_unique<TestPeer>(server.Port(), "there");
  }
  void TearDown() override {
    // The client is destroyed with the fixture after this returns, so the shared NetworkObjects
    // instance and the installed services let go of it first.
    NetworkObjects::Instance().Detach(*local);
    InstallServices({});
  }

  template <typename Pred>
  bool StepUntil(Pred done, std::chrono::milliseconds limit = 5s) {
    // The condition is tested before the deadline and before any step, so one that already holds
    // returns true without advancing the engine.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      runtime.Step();
      other->client.Pump();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  // The lobby has to be reached before a room can be asked for. Both join helpers name the same
  // room, so whichever runs first creates it, becomes actor 1 and is its master; the tests choose
  // the order for that reason.
  void JoinHere() {
    ASSERT_TRUE(local->ConnectUsingSettings("0.0.1"));
    ASSERT_TRUE(StepUntil([&] { return local->inLobby(); }));
    ASSERT_TRUE(local->JoinOrCreateRoom("Battle", RoomOptions{4, true}));
    ASSERT_TRUE(StepUntil([&] { return local->inRoom(); }));
  }
  void JoinThere() {
    ASSERT_TRUE(other->client.ConnectUsingSettings("0.0.1"));
    ASSERT_TRUE(StepUntil([&] { return other->client.inLobby(); }));
    ASSERT_TRUE(other->client.JoinOrCreateRoom("Battle", RoomOptions{4, true}));
    ASSERT_TRUE(StepUntil([&] { return other->client.inRoom(); }));
  }

  // The copy in this scene of the other player's object.
  NetworkView* CopyOf(int viewId) { return NetworkObjects::Instance().Find(viewId); }

  // The test's own mould is shared as the game's templates are.
  ServerProcess server{{"--player-templates", kMould, "--room-templates", kMould}};
  // The pump added in SetUp uses `local` through the fixture, so the runtime must not be stepped
  // once `local` is gone.
  Runtime runtime;
  std::unique_ptr<EnetRoomClient> local;
  std::unique_ptr<TestPeer> other;
};

TEST_F(NetworkObjectsTest, CopiesComeFromTheTemplateAndKnowTheirIdentityFromAwakeOn) {
  JoinHere();
  JoinThere();
  GameObject* mine = NetworkInstantiate(kMould, {1, 2, 0}, Quaternion::identity());
  ASSERT_NE(mine, nullptr);
  auto* view = mine->GetComponent<NetworkView>();
  EXPECT_EQ(view->ownerActorNr(), 1);
  EXPECT_TRUE(view->isMine());
  // The id Probe saw in Awake must equal the final one, so the view has to be given its identity
  // before the components wake.
  EXPECT_EQ(mine->GetComponent<Probe>()->awakeViewId, view->viewID());
  ASSERT_TRUE(StepUntil([&] { return other->objects.size() == 1; }));
  EXPECT_EQ(other->objects[0].path, kMould);
  EXPECT_EQ(other->objects[0].position, (NetVector3{1, 2, 0}));

  const int theirs = other->client.Instantiate(kMould, {4, 0, 0}, {}, 0, false);
  ASSERT_TRUE(StepUntil([&] { return CopyOf(theirs) != nullptr; }));
  NetworkView* copy = CopyOf(theirs);
  EXPECT_EQ(copy->ownerActorNr(), 2);
  EXPECT_FALSE(copy->isMine());
  EXPECT_EQ(copy->owner()->nickName, "there");
  EXPECT_EQ(copy->gameObject()->GetComponent<Probe>()->awakeViewId, theirs);
  EXPECT_FALSE(copy->gameObject()->GetComponent<Probe>()->awakeMine);
  EXPECT_EQ(copy->transform()->position(), (Vector3{4, 0, 0}));
  // A path with no registered template yields null rather than an empty object.
  EXPECT_EQ(NetworkInstantiate("Test/NoSuchMould", {}, Quaternion::identity()), nullptr);
}

TEST_F(NetworkObjectsTest, RemoteCallsRunTheHandlersRegisteredByName) {
  JoinHere();
  JoinThere();
  GameObject* mine = NetworkInstantiate(kMould, {}, Quaternion::identity());
  auto* view = mine->GetComponent<NetworkView>();
  auto* probe = mine->GetComponent<Probe>();
  view->RPC("HitRPC", RpcTarget::All, {std::int32_t{5}});
  ASSERT_EQ(probe->hits.size(), 1u) << "a call to all runs here before it returns";
  EXPECT_EQ(probe->hits[0], (std::pair<std::int32_t, int>{5, 1}));
  // Aimed at one player instead of a target group. The wait is for two calls because the one to
  // All above also reaches the other client; this one is therefore at index 1.
  view->RPC("HitRPC", *other->client.localPlayer(), {std::int32_t{6}});
  ASSERT_TRUE(StepUntil([&] { return other->rpcs.size() == 2; }));
  EXPECT_EQ(RoomArg<std::int32_t>(other->rpcs[1].args, 0), 6);

  const int theirs = other->client.Instantiate(kMould, {}, {}, 0, false);
  ASSERT_TRUE(StepUntil([&] { return CopyOf(theirs) != nullptr; }));
  // Sent on the other player's object, so the handler runs on this scene's copy of it. The last
  // check confirms that the probe on our own object, which registered the same name, still has its
  // single hit.
  other->client.Rpc(theirs, "HitRPC", RpcTarget::Others, {std::int32_t{7}});
  other->client.Rpc(theirs, "HitRPC", RpcTarget::Others, {std::string("not an int")});
  auto* copyProbe = CopyOf(theirs)->gameObject()->GetComponent<Probe>();
  ASSERT_TRUE(StepUntil([&] { return copyProbe->hits.size() == 2; }));
  EXPECT_EQ(copyProbe->hits[0], (std::pair<std::int32_t, int>{7, 2}));
  EXPECT_EQ(copyProbe->hits[1].first, -1) << "a mistyped argument reads as missing";
  EXPECT_EQ(probe->hits.size(), 1u);
}

TEST_F(NetworkObjectsTest, StatesGlideRemoteCopiesAndTheirClipsFireTheSameEvents) {
  JoinHere();
  JoinThere();
  other->client.SetSendRate(100);
  const int theirs = other->client.Instantiate(kMould, {}, {}, 0, false);
  ASSERT_TRUE(StepUntil([&] { return CopyOf(theirs) != nullptr; }));
  Handle<NetworkView> copy = CopyOf(theirs);
  SyncState s;
  s.position = {1, 0, 0};
  s.scale = {-1, 1, 1};
  s.parameters = {{"state", 1000}};
  other->client.Sync(theirs, s);
  auto* probe = copy->gameObject()->GetComponent<Probe>();
  // The blow shows that the state has arrived and its parameter has started the attack clip, so
  // the position and scale sent with it can be checked at once.
  ASSERT_TRUE(StepUntil([&] { return probe->blows == 1; }));
  EXPECT_EQ(copy->transform()->position(), (Vector3{1, 0, 0})) << "the first state places it";
  EXPECT_EQ(copy->transform()->localScale(), (Vector3{-1, 1, 1}));
  EXPECT_EQ(copy->gameObject()->GetComponent<Animator>()->GetInteger("state"), 1000);

  // The move from 1 to 1.5 is sampled at the first step where x has passed 1, so a jump would
  // already read 1.5 there. The later wait accepts anything above 1.49, and the final check rules
  // out overshooting.
  s.position = {1.5f, 0, 0};
  other->client.Sync(theirs, s);
  ASSERT_TRUE(StepUntil([&] { return copy->transform()->position().x > 1; }));
  const float first = copy->transform()->position().x;
  EXPECT_LT(first, 1.5f) << "a small move is smoothed, not jumped";
  ASSERT_TRUE(StepUntil([&] { return copy->transform()->position().x > 1.49f; }));
  EXPECT_LE(copy->transform()->position().x, 1.5f);

  // The owner's copy here sends its own state.
  GameObject* mine = NetworkInstantiate(kMould, {}, Quaternion::identity());
  // No Sync call follows: the NetworkSync component on the object has to notice and send this. The
  // value 1 matches neither of the controller's states, 0 and 1000, so what is checked is that the
  // parameter itself travels.
  mine->transform()->SetPosition({-2, 3, 0});
  mine->GetComponent<Animator>()->SetInteger("state", 1);
  ASSERT_TRUE(StepUntil([&] { return other->lastSync.position == NetVector3{-2, 3, 0}; }));
  EXPECT_EQ(other->lastSync.parameters,
            (std::vector<std::pair<std::string, std::int32_t>>{{"state", 1}}));
}

TEST_F(NetworkObjectsTest, AnOwnersCopiesGoWithItButRoomObjectsStayWithTheNewMaster) {
  JoinThere();  // the other player creates the room and is its master
  // The last argument makes the difference: true creates an object that belongs to the room, false
  // one that belongs to the player and leaves with them.
  const int rules = other->client.Instantiate(kMould, {}, {}, 0, true);
  const int theirs = other->client.Instantiate(kMould, {}, {}, 0, false);
  ASSERT_NE(rules, 0);
  JoinHere();
  ASSERT_TRUE(StepUntil([&] { return CopyOf(rules) && CopyOf(theirs); }));
  // Handles rather than raw pointers, because the player's copy is about to be destroyed: get()
  // then turns null, which is what the wait below looks for.
  Handle<GameObject> playerCopy = CopyOf(theirs)->gameObject();
  Handle<GameObject> rulesCopy = CopyOf(rules)->gameObject();
  EXPECT_FALSE(CopyOf(rules)->isMine());
  other->client.LeaveRoom();
  ASSERT_TRUE(StepUntil([&] { return !playerCopy.get(); }));
  // Waited for separately, since the room object becomes ours only through our becoming master; it
  // must be the same object as before, not a new copy.
  ASSERT_TRUE(StepUntil([&] { return local->isMasterClient(); }));
  ASSERT_NE(rulesCopy.get(), nullptr);
  EXPECT_TRUE(rulesCopy->GetComponent<NetworkView>()->isMine());
  EXPECT_TRUE(rulesCopy->GetComponent<NetworkView>()->isRoomObject());
}

}  // namespace
}  // namespace pa::room::testing
