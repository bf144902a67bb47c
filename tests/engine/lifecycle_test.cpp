// Lifecycle order, activation, destruction, handles, component search and multicast handlers.

#include <gmock/gmock.h>

#include "engine/log_capture.h"
#include "engine_fixture.h"

namespace pa::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LifecycleTest : public EngineTest {};

TEST_F(LifecycleTest, AwakeAndOnEnableInsideAddThenStartBeforeFirstUpdate) {
  GameObject* o = GameObject::Create("a");
  o->AddComponent<Recorder>();
  EXPECT_THAT(Take(), ElementsAre("r.Awake", "r.OnEnable"));
  runtime.Step();
  EXPECT_THAT(Take(), ElementsAre("r.Start", "r.Update", "r.LateUpdate"));
  runtime.Step();
  EXPECT_THAT(Take(), ElementsAre("r.Update", "r.LateUpdate"));
  Object::Destroy(o);
  EXPECT_THAT(Take(), IsEmpty()) << "destruction waits for the end of the frame";
  runtime.Step();
  // A destroyed object still gets its full last frame; the closing calls come after its
  // LateUpdate.
  EXPECT_THAT(Take(), ElementsAre("r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"));
}

// A component that makes another object in its first Update.
class Spawner : public Component {
 public:
  void Update() override {
    if (done) return;
    done = true;
    // Inactive while tagged, so Awake already logs under the new tag.
    GameObject* o = GameObject::Create("child");
    o->SetActive(false);
    o->AddComponent<Recorder>()->tag = "new";
    o->SetActive(true);
  }
  bool done = false;
};

TEST_F(LifecycleTest, ObjectMadeDuringUpdateStartsAndUpdatesNextFrame) {
  GameObject::Create("s")->AddComponent<Spawner>();
  runtime.Step();
  EXPECT_THAT(Take(), ElementsAre("new.Awake", "new.OnEnable"))
      << "awake at once; no Start, Update or LateUpdate in the frame it was made";
  runtime.Step();
  EXPECT_THAT(Take(), ElementsAre("new.Start", "new.Update", "new.LateUpdate"));
}

TEST_F(LifecycleTest, UpdatesRunInCreationOrder) {
  for (const char* tag : {"c1", "c2", "c3"})
    GameObject::Create(tag)->AddComponent<Recorder>()->tag = tag;
  runtime.Step();
  // Drops the first frame, whose entries include Awake and OnEnable under the default tag, since
  // the tag is set only after AddComponent returns.
  Take();
  runtime.Step();
  EXPECT_THAT(Take(), ElementsAre("c1.Update", "c2.Update", "c3.Update", "c1.LateUpdate",
                                  "c2.LateUpdate", "c3.LateUpdate"));
}

TEST_F(LifecycleTest, InactiveObjectWakesOnFirstActivationOnly) {
  GameObject* parent = GameObject::Create("p");
  // The parent is inactive before the child exists, so the child's component is added without
  // waking.
  parent->SetActive(false);
  GameObject* child = GameObject::Create("c", parent->transform());
  child->AddComponent<Recorder>();
  runtime.Step();
  EXPECT_THAT(Take(), IsEmpty());
  parent->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("r.Awake", "r.OnEnable"));
  // Both switches take effect at once, without a frame, and Awake is not repeated. Start is still
  // owed and comes with the next frame.
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("r.OnDisable", "r.OnEnable"));
  runtime.Step();
  EXPECT_THAT(Take(), ElementsAre("r.Start", "r.Update", "r.LateUpdate"));
}

TEST_F(LifecycleTest, DisabledComponentSkipsFrameCallsAndStartsWhenEnabled) {
  auto* r = GameObject::Create("a")->AddComponent<Recorder>();
  Take();
  // Disabled before its first frame, the component has not started, so Start is still due when it
  // is enabled again.
  r->SetEnabled(false);
  EXPECT_THAT(Take(), ElementsAre("r.OnDisable"));
  runtime.StepFrames(2);
  EXPECT_THAT(Take(), IsEmpty());
  r->SetEnabled(true);
  runtime.Step();
  EXPECT_THAT(Take(), ElementsAre("r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"));
}

// Records the references a builder set, as Awake sees them.
class Linked : public Component {
 public:
  Handle<GameObject> other;
  bool sawOther = false;
  void Awake() override { sawOther = other.get() != nullptr; }
};

TEST_F(LifecycleTest, TemplateReferencesAreSetBeforeAwake) {
  Resources::RegisterTemplate("Test/Linked", [](GameObject& root) {
    auto* l = root.AddComponent<Linked>();
    // This is set after AddComponent returns. On a live object Awake would have run by now and
    // seen an empty handle; instantiating a template holds it back until the builder is done.
    l->other = GameObject::Create("Other", root.transform());
  });
  GameObject* o = Object::Instantiate(Resources::LoadTemplate("Test/Linked"), {1, 2, 0});
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->name(), "Linked(Clone)");
  EXPECT_TRUE(o->GetComponent<Linked>()->sawOther);
  EXPECT_EQ(o->transform()->position(), Vector3(1, 2, 0));
}

TEST_F(LifecycleTest, UnknownTemplateLoadsEmptyAndInstantiatesNothing) {
  Template t = Resources::LoadTemplate("No/Such/Thing");
  EXPECT_FALSE(t);
  // An empty template is accepted and gives null, so the result of a failed load can be passed
  // straight on.
  EXPECT_EQ(Object::Instantiate(t, {0, 0, 0}), nullptr);
  EXPECT_EQ(Resources::LoadSprite("No/Such/Sprite"), nullptr);
  EXPECT_TRUE(Resources::LoadAllSprites("No/Such/Sprite").empty());
}

TEST_F(LifecycleTest, HandlesReadEmptyOnceDestroyedAndStayEmptyWhenSlotsAreReused) {
  GameObject* o = GameObject::Create("a");
  Handle<GameObject> ho = o;
  Handle<Recorder> hr = o->AddComponent<Recorder>();
  Object::Destroy(o);
  EXPECT_TRUE(ho) << "still there until the end of the frame";
  runtime.Step();
  EXPECT_EQ(ho.get(), nullptr);
  EXPECT_EQ(hr.get(), nullptr);
  // New objects reuse the slots; the old handles must not see them.
  for (int i = 0; i < 4; ++i)
    GameObject::Create("b")->AddComponent<Recorder>();
  EXPECT_EQ(ho.get(), nullptr);
  EXPECT_EQ(hr.get(), nullptr);
  // This reports that the handle was once set, not that its object still exists.
  EXPECT_TRUE(ho.assigned());
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsObject) {
  GameObject* o = GameObject::Create("a");
  auto* r = o->AddComponent<Recorder>();
  Object::Destroy(r);
  runtime.Step();
  EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
  EXPECT_NE(o->transform(), nullptr);
  Object::Destroy(o->transform());  // refused: an object always has its transform
  runtime.Step();
  EXPECT_NE(o->transform(), nullptr);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsForGameTime) {
  Handle<GameObject> o = GameObject::Create("a");
  Object::Destroy(o, 1.0f);
  // The two steps stop at about 0.9 and 1.1 seconds, on either side of the delay, so rounding by a
  // frame cannot decide the result.
  runtime.StepSeconds(0.9);
  EXPECT_TRUE(o);
  runtime.StepSeconds(0.2);
  EXPECT_FALSE(o);
}

TEST_F(LifecycleTest, DestroyTakesChildrenWithIt) {
  GameObject* p = GameObject::Create("p");
  Handle<GameObject> c = GameObject::Create("c", p->transform());
  c->AddComponent<Recorder>()->tag = "child";
  Take();
  Object::Destroy(p);
  runtime.Step();
  EXPECT_FALSE(c);
  auto j = Take();
  EXPECT_NE(std::find(j.begin(), j.end(), "child.OnDestroy"), j.end());
}

TEST_F(LifecycleTest, SearchFindsActiveObjectsOnly) {
  GameObject* a = GameObject::Create("a");
  a->AddComponent<Recorder>()->tag = "first";
  GameObject* b = GameObject::Create("b");
  b->AddComponent<Recorder>()->tag = "second";
  // With several matches, the active object made first wins.
  EXPECT_EQ(Object::FindObjectOfType<Recorder>()->tag, "first");
  a->SetActive(false);
  EXPECT_EQ(Object::FindObjectOfType<Recorder>()->tag, "second");
  EXPECT_EQ(Object::FindObjectsOfType<Recorder>().size(), 1u);
  b->SetActive(false);
  EXPECT_EQ(Object::FindObjectOfType<Recorder>(), nullptr);
  EXPECT_EQ(GameObject::Find("a"), nullptr);
  a->SetActive(true);
  EXPECT_EQ(GameObject::Find("a"), a);
}

TEST_F(LifecycleTest, ComponentsInChildrenSkipInactiveUnlessAsked) {
  GameObject* root = GameObject::Create("root");
  GameObject* mid = GameObject::Create("mid", root->transform());
  GameObject* leaf = GameObject::Create("leaf", mid->transform());
  leaf->AddComponent<Light>();
  EXPECT_NE(root->GetComponentInChildren<Light>(), nullptr);
  mid->SetActive(false);
  // The leaf itself was not switched off; an inactive parent is enough to hide it.
  EXPECT_EQ(root->GetComponentInChildren<Light>(), nullptr);
  EXPECT_NE(root->GetComponentInChildren<Light>(true), nullptr);
  // The upward search begins with the object itself, so it finds the leaf's own transform rather
  // than its parent's.
  EXPECT_EQ(leaf->GetComponentInParent<Transform>(), leaf->transform());
}

TEST_F(LifecycleTest, PauseAndFocusReachEveryActiveComponent) {
  GameObject::Create("a")->AddComponent<Recorder>()->tag = "a";
  GameObject* b = GameObject::Create("b");
  b->AddComponent<Recorder>()->tag = "b";
  b->SetActive(false);
  Take();
  // Both reach the component before its Start, in the order they were given. The second object has
  // already woken but gets neither while it is inactive.
  runtime.input().Pause(true);
  runtime.input().Focus(true);
  runtime.Step();
  EXPECT_THAT(Take(), ElementsAre("a.Pause", "a.Focus", "a.Start", "a.Update", "a.LateUpdate"));
}

class Thrower : public Component {
 public:
  void Update() override { throw std::runtime_error("boom"); }
};

TEST_F(LifecycleTest, AFailingUpdateIsLoggedAndTheFrameGoesOn) {
  GameObject::Create("t")->AddComponent<Thrower>();
  // Made after the thrower, so its Update comes later in the same frame and would be lost if the
  // exception ended the frame.
  GameObject::Create("a")->AddComponent<Recorder>();
  Take();
  runtime.Step();
  EXPECT_THAT(Take(), ElementsAre("r.Start", "r.Update", "r.LateUpdate"));
}

// Throws from one step of the frame, a standard exception or anything else.
class StepThrower : public Component {
 public:
  // Names the one place that throws. The value pump matches none of the callbacks, as the test
  // then calls Fail itself from a service pump.
  std::string step;
  bool standard = true;
  void Fail() {
    if (standard) throw std::runtime_error("boom");
    // An int does not derive from std::exception, so only a catch-all handler stops it.
    throw 42;
  }
  void Start() override {
    if (step == "Start") Fail();
    // The object is passed as a parameter because a coroutine keeps its parameters in its frame,
    // while captures would live in the lambda, a temporary gone before the routine resumes.
    if (step == "routine")
      StartRoutine([](StepThrower* self) -> Routine {
        // Waiting a frame makes the exception come from the resumed routine and not from inside
        // Start, which has a message of its own.
        co_await NextFrame();
        self->Fail();
      }(this));
  }
  void Update() override {
    if (step == "Update") Fail();
  }
  void LateUpdate() override {
    if (step == "LateUpdate") Fail();
  }
};

TEST_F(LifecycleTest, EveryCallbackOfTheFrameIsGuardedAgainstAnyException) {
  struct Case {
    const char* step;
    const char* logged;
  };
  for (const Case c :
       {Case{"Start", "engine: Start of"}, Case{"Update", "engine: Update of"},
        Case{"LateUpdate", "engine: LateUpdate of"}, Case{"routine", "engine: routine of"},
        Case{"pump", "engine: a service pump failed"}}) {
    for (const bool standard : {true, false}) {
      SCOPED_TRACE(std::string(c.step) + (standard ? " std::exception" : " int"));
      LogCapture log;
      auto* t = GameObject::Create("t")->AddComponent<StepThrower>();
      // These may be set after AddComponent, since the callbacks that read them run only in a
      // frame.
      t->step = c.step;
      t->standard = standard;
      // The pump is added in every round but throws only in its own. It holds references to this
      // round's variables, so it must be removed before the round ends.
      const int pump = runtime.AddPump([&] {
        if (c.step == std::string("pump")) t->Fail();
      });
      GameObject::Create("a")->AddComponent<Recorder>();
      Take();
      // Two frames are needed: the routine throws in the second, and a failure in the first must
      // not stop the second either.
      runtime.StepFrames(2);
      EXPECT_THAT(Take(),
                  ElementsAre("r.Start", "r.Update", "r.LateUpdate", "r.Update", "r.LateUpdate"));
      EXPECT_TRUE(log.Contains(c.logged)) << ::testing::PrintToString(log.lines());
      EXPECT_TRUE(log.Contains(standard ? "boom" : "unknown exception"));
      runtime.RemovePump(pump);
      // Empties the runtime so that the next round's journal holds no calls from this round's
      // objects.
      runtime.Clear();
    }
  }
}

// --- multicast handlers --------------------------------------------------------------------

struct Listener : Component {
  std::vector<int>* seen = nullptr;
  int id = 0;
  // The number tells both the listener and the value: listener 2 given 5 writes 205.
  void On(int v) { seen->push_back(id * 100 + v); }
};

TEST_F(LifecycleTest, MulticastCallsInOrderAndRemovesByTokenOrByMethod) {
  std::vector<int> seen;
  Event<int> e;
  auto* l1 = GameObject::Create("l1")->AddComponent<Listener>();
  auto* l2 = GameObject::Create("l2")->AddComponent<Listener>();
  l1->seen = l2->seen = &seen;
  l1->id = 1;
  l2->id = 2;
  e.Add(l1, &Listener::On);
  auto token = e.Add([&](int v) { seen.push_back(v); });
  e.Add(l2, &Listener::On);
  // The same method may be added twice and is then called twice, each time at its own place in the
  // order.
  e.Add(l1, &Listener::On);
  e(5);
  EXPECT_THAT(seen, ElementsAre(105, 5, 205, 105));
  seen.clear();
  EXPECT_TRUE(e.Remove(l1, &Listener::On));  // the most recent of the two
  EXPECT_TRUE(e.Remove(token));
  EXPECT_FALSE(e.Remove(token));
  e(1);
  // Listener 1 still comes first, which shows that its later entry was removed; taking the earlier
  // one would leave 201, 101.
  EXPECT_THAT(seen, ElementsAre(101, 201));
}

TEST_F(LifecycleTest, MulticastSkipsDestroyedTargetsAndSurvivesRemovalWhileRaising) {
  std::vector<int> seen;
  Event<int> e;
  auto* l1 = GameObject::Create("l1")->AddComponent<Listener>();
  l1->seen = &seen;
  l1->id = 1;
  // Declared before the handler that captures it by reference. The token is read only during a
  // raise, when Add has already stored it.
  Event<int>::Token self = 0;
  self = e.Add([&](int v) {
    seen.push_back(v);
    e.Remove(self);                             // a handler that takes itself off
    e.Add([&](int w) { seen.push_back(-w); });  // and one added now waits for the next raise
  });
  e.Add(l1, &Listener::On);
  e(3);
  // The raise goes on to the listener after the handler has removed itself, and the handler added
  // meanwhile is not called, or -3 would appear.
  EXPECT_THAT(seen, ElementsAre(3, 103));
  Object::Destroy(l1->gameObject());
  // The listener goes at the end of this frame. The next raise then skips it, though nobody
  // removed it from the event, and calls only the handler added during the first raise.
  runtime.Step();
  seen.clear();
  e(4);
  EXPECT_THAT(seen, ElementsAre(-4));
}

}  // namespace
}  // namespace pa::testing
