// The animator: clips follow the parameter from the next advance, normalised time passes 1 at
// a clip's end, and clip events call named methods with their argument.

#include <gmock/gmock.h>

#include "engine_fixture.h"

namespace pa::testing {
namespace {

using ::testing::ElementsAre;

struct Blows : Component {
  std::vector<std::string> calls;
  void Awake() override {
    RegisterMessage("SetCollision", [this](int type) {
      calls.push_back("hit" + std::to_string(type) + "@" + std::to_string(Time::frameCount()));
    });
  }
};

std::shared_ptr<AnimatorController> Controller() {
  auto c = std::make_shared<AnimatorController>();
  AnimationClip idle{"idle", 1.0f, true, {}, {}};
  // Times sit between frame boundaries (1/30 s) so the frame each falls in is clear.
  AnimationClip attack{"attack", 0.5f, false, {{0.21f, "SetCollision", 3}}, {}};
  AnimationClip walk{"walk", 0.41f, true, {{0.0f, "SetCollision", 7}}, {}};
  c->states = {{0, idle}, {1000, attack}, {1, walk}};
  return c;
}

class AnimatorTest : public EngineTest {
 protected:
  Animator* animator = nullptr;
  Blows* blows = nullptr;
  void SetUp() override {
    EngineTest::SetUp();
    GameObject* o = GameObject::Create("hero");
    blows = o->AddComponent<Blows>();
    animator = o->AddComponent<Animator>();
    animator->SetController(Controller());
  }
};

TEST_F(AnimatorTest, ParameterSwitchesTheClipAtTheNextAdvanceAndItsTimeStartsAtZero) {
  runtime.StepFrames(10);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("idle"));
  animator->SetInteger("state", 1000);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("idle"));
  runtime.Step();
  AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(info.IsName("attack"));
  EXPECT_NEAR(info.normalizedTime, (1.0f / 30) / 0.5f, 1e-4);
  EXPECT_EQ(animator->GetInteger("state"), 1000);
  EXPECT_EQ(animator->GetInteger("unknown"), 0);
}

TEST_F(AnimatorTest, NormalisedTimeReachesOneInTheFrameTheClipEnds) {
  animator->SetInteger("state", 1000);
  int frames = 0;
  while (animator->GetCurrentAnimatorStateInfo(0).normalizedTime < 1.0f && frames < 100) {
    runtime.Step();
    ++frames;
  }
  EXPECT_EQ(frames, 15) << "0.5 s at 30 frames per second";
  runtime.Step();
  EXPECT_GT(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f)
      << "a finished clip holds but its normalised time keeps counting";
}

TEST_F(AnimatorTest, EventsFireOncePerPassOfTheirTime) {
  animator->SetInteger("state", 1000);
  runtime.StepFrames(20);
  // Frame n advances the clip over [(n-1)/30, n/30): 0.21 s falls in frame 7.
  EXPECT_THAT(blows->calls, ElementsAre("hit3@7"));
  blows->calls.clear();
  animator->SetInteger("state", 1);
  runtime.StepFrames(25);  // the walk loops every 12.3 frames; its event sits at 0
  EXPECT_THAT(blows->calls, ElementsAre("hit7@21", "hit7@33", "hit7@45"));
}

TEST_F(AnimatorTest, ADisabledAnimatorHoldsItsTime) {
  animator->SetInteger("state", 1000);
  runtime.StepFrames(3);
  const float before = animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
  animator->SetEnabled(false);
  runtime.StepFrames(3);
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, before);
}

}  // namespace
}  // namespace pa::testing
