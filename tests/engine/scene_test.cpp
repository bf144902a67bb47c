// Scene loads: end-of-frame switch, single and additive modes, survivors, fresh objects on a
// reload, unloads and unknown names.

#include <gmock/gmock.h>

#include "engine_fixture.h"

namespace pa::testing {
namespace {

class SceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The function runs anew at each load, so loading alpha twice creates two different objects.
    // The Recorder logs its life-cycle calls under the tag, and Take reads them.
    Scenes::Register(
        "alpha", [](Scene) { GameObject::Create("A")->AddComponent<Recorder>()->tag = "alpha"; });
    Scenes::Register("beta", [](Scene) { GameObject::Create("B"); });
  }
};

TEST_F(SceneTest, LoadTakesEffectAtTheEndOfTheFrameAndReportsCompletion) {
  // The first scene is active as soon as this returns, without a Step.
  ASSERT_TRUE(runtime.LoadFirstScene("alpha"));
  EXPECT_EQ(Scenes::GetActiveScene().name(), "alpha");
  int completed = 0;
  AsyncOperation op = Scenes::LoadAsync("beta", LoadSceneMode::Single, [&] { ++completed; });
  EXPECT_FALSE(op.isDone());
  EXPECT_EQ(Scenes::GetActiveScene().name(), "alpha");
  // Throws away the calls recorded while alpha was loading, so that the list below covers just the
  // frame of the switch.
  Take();
  runtime.Step();
  EXPECT_TRUE(op.isDone());
  EXPECT_TRUE(op.succeeded());
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Scenes::GetActiveScene().name(), "beta");
  // The old scene still gets its full frame, Start to LateUpdate, and is torn down only after
  // that.
  EXPECT_THAT(Take(), ::testing::ElementsAre("alpha.Start", "alpha.Update", "alpha.LateUpdate",
                                             "alpha.OnDisable", "alpha.OnDestroy"));
  EXPECT_EQ(GameObject::Find("A"), nullptr);
  EXPECT_NE(GameObject::Find("B"), nullptr);
}

TEST_F(SceneTest, SingleModeKeepsSurvivorsAndReloadGivesFreshObjects) {
  runtime.LoadFirstScene("alpha");
  GameObject* keeper = GameObject::Create("Keeper");
  // Handles are used for what is checked after the load: a handle tests false once its object is
  // destroyed, which a plain pointer cannot show.
  Handle<GameObject> child = GameObject::Create("Child", keeper->transform());
  Object::DontDestroyOnLoad(child);  // marks the whole tree from its root
  Handle<GameObject> first = GameObject::Find("A");
  Scenes::LoadAsync("alpha");
  runtime.Step();
  Handle<GameObject> second = GameObject::Find("A");
  EXPECT_FALSE(first);
  ASSERT_TRUE(second);
  EXPECT_NE(first, second);
  EXPECT_TRUE(child);
  EXPECT_EQ(GameObject::Find("Keeper/Child"), child.get());
  // Survivors do not count as a scene of their own.
  EXPECT_EQ(Scenes::sceneCount(), 1);
}

TEST_F(SceneTest, AdditiveLoadAndUnloadByName) {
  runtime.LoadFirstScene("alpha");
  Scenes::LoadAsync("beta", LoadSceneMode::Additive);
  runtime.Step();
  EXPECT_EQ(Scenes::sceneCount(), 2);
  // An additive load leaves the active scene as it was; only the unload of alpha further down
  // passes that role to beta.
  EXPECT_EQ(Scenes::GetActiveScene().name(), "alpha");
  EXPECT_NE(GameObject::Find("A"), nullptr);
  EXPECT_NE(GameObject::Find("B"), nullptr);
  AsyncOperation un = Scenes::UnloadAsync("alpha");
  runtime.Step();
  EXPECT_TRUE(un.succeeded());
  EXPECT_EQ(Scenes::GetActiveScene().name(), "beta");
  EXPECT_EQ(GameObject::Find("A"), nullptr);
  // The last loaded scene stays.
  AsyncOperation last = Scenes::UnloadAsync("beta");
  runtime.Step();
  // A refused unload also counts as done, so success has to be read from succeeded.
  EXPECT_TRUE(last.isDone());
  EXPECT_FALSE(last.succeeded());
  EXPECT_EQ(Scenes::sceneCount(), 1);
}

TEST_F(SceneTest, UnknownNamesFailWithoutCallingBack) {
  runtime.LoadFirstScene("alpha");
  bool called = false;
  struct Case {
    AsyncOperation op;
  };
  AsyncOperation load = Scenes::LoadAsync("nowhere", LoadSceneMode::Single, [&] { called = true; });
  AsyncOperation unload = Scenes::UnloadAsync("nowhere", [&] { called = true; });
  // The failures are checked after a full frame, so a callback that came late, at the end of the
  // frame, would be noticed too.
  runtime.Step();
  for (const AsyncOperation& op : {load, unload}) {
    EXPECT_TRUE(op.isDone());
    EXPECT_FALSE(op.succeeded());
  }
  EXPECT_FALSE(called);
  EXPECT_EQ(Scenes::GetActiveScene().name(), "alpha");
  EXPECT_FALSE(runtime.LoadFirstScene("nowhere"));
}

TEST_F(SceneTest, ObjectsMadeWhileBuildingGoIntoTheNewScene) {
  Scenes::Register("gamma", [](Scene s) {
    // This runs inside the Step below, while alpha is still the active scene. Without the rule
    // under test the object would land in alpha.
    GameObject* o = GameObject::Create("G");
    EXPECT_EQ(o->scene(), s);
  });
  runtime.LoadFirstScene("alpha");
  Scenes::LoadAsync("gamma", LoadSceneMode::Additive);
  runtime.Step();
  Scene gamma = Scenes::GetSceneByName("gamma");
  ASSERT_TRUE(gamma.IsValid());
  // A fatal check, because the next line reads element 0.
  ASSERT_EQ(gamma.rootCount(), 1);
  EXPECT_EQ(gamma.GetRootGameObjects()[0]->name(), "G");
  // New objects outside a build go into the active scene.
  EXPECT_EQ(GameObject::Create("later")->scene().name(), "alpha");
}

}  // namespace
}  // namespace pa::testing
