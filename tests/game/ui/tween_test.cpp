/*
 * Runs TweenAnimation together with the scale, position, colour and canvas group tweens on one
 * object. Play starts the clock at zero, and each frame moves it on and applies the tweens, from
 * the end towards the start when reversed. The total time comes from the latest end among the
 * tweens. PlayWait adds an action that runs once playing has stopped. Tests set up the tweens,
 * start a play and step a known number of frames, so values can be worked out from frame counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/runtime.h"
#include "game/ui/tween_animation.h"
#include "game/ui/tween_canvas_group.h"
#include "game/ui/tween_color.h"
#include "game/ui/tween_position.h"
#include "game/ui/tween_scale.h"
#include "platform/engine.h"

namespace {

// One UI object carrying the animation and the tweens under test, at 30 frames a second.
class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime = std::make_unique<pa::Runtime>();
    obj = pa::GameObject::CreateUI("Panel");
  }

  // Points the tween at the shared object and sets its timing. The from and to values and the
  // curve keep their defaults until the test changes them.
  template <class T>
  T* AddTween(float start, float length) {
    T* tween = obj->AddComponent<T>();
    tween->target = obj;
    tween->startTime = start;
    tween->animationTime = length;
    return tween;
  }
  // Added on first use, which lets a test attach its tweens beforehand. The anim member is null
  // until then, so a test has to call this once before using anim directly.
  TweenAnimation* Animation() {
    if (!anim) anim = obj->AddComponent<TweenAnimation>();
    return anim;
  }
  // The x part is enough, since the scale tweens here use equal values on the three axes.
  float ScaleX() const { return obj->transform()->localScale().x; }

  std::unique_ptr<pa::Runtime> runtime;
  pa::GameObject* obj = nullptr;
  TweenAnimation* anim = nullptr;
};

TEST_F(TweenTest, ZeroLengthTweenShowsItsEndValueInBothDirections) {
  for (bool reverse : {false, true}) {
    pa::GameObject* panel = pa::GameObject::CreateUI("Instant");
    auto* scale = panel->AddComponent<TweenScale>();
    scale->target = panel;
    scale->from = {3, 3, 3};
    scale->to = {2, 2, 2};
    // The starting scale of 9 matches neither end, so a tween that never ran can't pass.
    panel->transform()->SetLocalScale({9, 9, 9});
    // A length of zero gives a rate of 1 at any time, even a negative one, so there is no division
    // by the length. That is why a backwards play also shows the end value of 2 and not 3.
    EXPECT_FLOAT_EQ(scale->GetRate(-5), 1.0f);
    auto* animation = panel->AddComponent<TweenAnimation>();
    animation->Play(reverse);
    runtime->Step();
    EXPECT_FLOAT_EQ(panel->transform()->localScale().x, 2.0f)
        << (reverse ? "backwards" : "forwards");
    EXPECT_FALSE(animation->playing);
  }
}

TEST_F(TweenTest, NoTweensEndsInTheFirstFrameAndCallsTheActionRightAfter) {
  int calls = 0;
  Animation()->PlayWait(false, [&] { ++calls; });
  EXPECT_EQ(anim->totalTime, 0);
  EXPECT_TRUE(anim->playing);
  EXPECT_EQ(calls, 0) << "never inside the call";
  runtime->Step();
  EXPECT_FALSE(anim->playing);
  EXPECT_EQ(calls, 1);
  // More frames follow to show that the action is not run a second time.
  runtime->StepFrames(5);
  EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, ForwardsHoldsFromUntilItsStartAndEndsExactlyOnTo) {
  auto* late = AddTween<TweenCanvasGroup>(0.5f, 1.0f);
  late->from = 0.2f;
  late->to = 0.8f;
  auto* group = obj->AddComponent<pa::CanvasGroup>();
  Animation()->Play(false);
  // The tween starts at 0.5 and lasts 1.0, and the sum is the total.
  EXPECT_FLOAT_EQ(anim->totalTime, 1.5f);
  EXPECT_FLOAT_EQ(group->alpha(), 1.0f) << "nothing applied before the next frame";
  runtime->Step();
  EXPECT_NEAR(anim->currentTime, 1.0f / 30, 1e-5f) << "the first frame is one frame in";
  // At 1/30 of a second the tween's start is still ahead, so it applies its from value and does
  // not leave the alpha at 1.
  EXPECT_FLOAT_EQ(group->alpha(), 0.2f);
  // After 30 frames the tween is (1.0 - 0.5) / 1.0 = 0.5 through, which gives 0.2 + 0.5 * 0.6 =
  // 0.5.
  runtime->StepFrames(29);  // one second in: half of the late tween
  EXPECT_NEAR(group->alpha(), 0.5f, 1e-3f);
  // This makes 44 frames, or about 1.47 seconds, just short of the end at 1.5. The ten frames
  // after it go past the end, and the value must still land exactly on 0.8.
  runtime->StepFrames(14);
  EXPECT_TRUE(anim->playing);
  runtime->StepFrames(10);
  EXPECT_FALSE(anim->playing);
  EXPECT_FLOAT_EQ(group->alpha(), 0.8f);
}

TEST_F(TweenTest, BackwardsEndsExactlyOnFrom) {
  auto* scale = AddTween<TweenScale>(0, 0.25f);
  scale->from = {1, 1, 1};
  scale->to = {4, 4, 4};
  Animation()->Play(true);
  runtime->Step();
  // One frame back from 0.25 leaves a rate of about 0.87, so the scale is near 3.6.
  EXPECT_GT(ScaleX(), 3.0f) << "backwards starts near the end";
  runtime->StepFrames(20);
  EXPECT_FALSE(anim->playing);
  EXPECT_FLOAT_EQ(ScaleX(), 1.0f);
}

TEST_F(TweenTest, AnOvershootingCurveIsCutAtTheEndValues) {
  auto* scale = AddTween<TweenScale>(0, 1);
  // At 0.6 the first key's tangent adds 6 * 0.096 = 0.576 to 0.648, a rate of 1.224. GetRate
  // returns that uncut, and the scale would reach about 2.22 if the rate were not limited when
  // applied.
  scale->curve = AnimationCurve({{0, 0, 0, 6}, {1, 1, 0, 0}});
  scale->from = {1, 1, 1};
  scale->to = {2, 2, 2};
  ASSERT_GT(scale->GetRate(0.6f), 1.0f) << "the curve itself overshoots";
  Animation()->Play(false);
  float highest = 0;
  for (int i = 0; i < 40; ++i) {
    runtime->Step();
    highest = std::max(highest, ScaleX());
  }
  EXPECT_FLOAT_EQ(highest, 2.0f);
}

TEST_F(TweenTest, TwoPlayWaitsBothRunWhenTheSecondPlayEnds) {
  AddTween<TweenScale>(0, 1);
  int first = 0, second = 0;
  Animation()->PlayWait(false, [&] { ++first; });
  runtime->StepFrames(20);
  // The new play starts the clock again, so it needs 30 more frames. After 25 of them neither
  // action may run, and after 35 both must: the first action waits for playing to stop, not for
  // the play it was given with.
  anim->PlayWait(true, [&] { ++second; });
  runtime->StepFrames(25);  // the first play would have ended by now
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  runtime->StepFrames(10);
  EXPECT_FALSE(anim->playing);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST_F(TweenTest, PlayWaitActionIsDroppedWhenTheObjectGoesAway) {
  AddTween<TweenScale>(0, 0.5f);
  int calls = 0;
  Animation()->PlayWait(false, [&] { ++calls; });
  runtime->StepFrames(3);
  // Deactivating the object ends the pending wait for good, but playing stays set. Once active
  // again, the play finishes within its 15 frames and the action is still not called.
  obj->SetActive(false);
  runtime->StepFrames(30);
  obj->SetActive(true);
  runtime->StepFrames(30);
  EXPECT_FALSE(anim->playing) << "the play itself goes on once active again";
  EXPECT_EQ(calls, 0);

  anim->PlayWait(false, [&] { ++calls; });
  // Destroyed before the first frame of the new play, so the waiting action must go with the
  // object.
  pa::Object::Destroy(obj);
  runtime->StepFrames(30);
  EXPECT_EQ(calls, 0);
}

TEST_F(TweenTest, ColourGoesToTheTextWhenThereIsOneElseToTheImage) {
  pa::GameObject* plain = pa::GameObject::CreateUI("Plain");
  auto* image = obj->AddComponent<pa::Image>();
  auto* text = obj->AddComponent<pa::Text>();
  auto* onlyImage = plain->AddComponent<pa::Image>();
  auto* colour = AddTween<TweenColor>(0, 0.1f);
  colour->from = pa::Color::white();
  colour->to = {0.2f, 0.4f, 0.6f, 0.5f};
  // Built by hand because AddTween works only on the shared object. Its from colour keeps the
  // default, as only the end colour is compared.
  auto* other = plain->AddComponent<TweenColor>();
  other->target = plain;
  other->to = colour->to;
  auto* otherAnim = plain->AddComponent<TweenAnimation>();
  // Black differs from both tween colours, so a write to the image beside the text would be
  // noticed.
  image->SetColor(pa::Color::black());
  Animation()->Play(false);
  otherAnim->Play(false);
  runtime->StepFrames(5);
  EXPECT_EQ(text->color(), colour->to);
  EXPECT_EQ(image->color(), pa::Color::black());
  EXPECT_EQ(onlyImage->color(), colour->to);
}

TEST_F(TweenTest, PositionMovesXAndYOnly) {
  auto* move = AddTween<TweenPosition>(0, 0.2f);
  move->from = {0, 0, 5};
  move->to = {100, -200, -7};
  auto* rect = static_cast<pa::RectTransform*>(obj->transform());
  // The depth of 3 differs from the tween's 5 and -7, so it survives only if z is left alone.
  rect->SetLocalPosition({1, 1, 3});
  Animation()->Play(false);
  runtime->StepFrames(10);
  EXPECT_EQ(rect->anchoredPosition(), pa::Vector2(100, -200));
  EXPECT_FLOAT_EQ(rect->localPosition().z, 3.0f);
}

TEST_F(TweenTest, TweensOfMissingPartsDoNothing) {
  // Create, unlike CreateUI, gives a plain transform, so the position tween has no rectangle to
  // move. The fade and colour tweens find no component to write to either. The scale tween sits on
  // this object but has no target, so it must not fall back to its own object.
  pa::GameObject* bare = pa::GameObject::Create("Bare");
  auto* fade = bare->AddComponent<TweenCanvasGroup>();
  fade->target = bare;
  auto* move = bare->AddComponent<TweenPosition>();
  move->target = bare;
  move->to = {50, 50, 0};
  auto* colour = bare->AddComponent<TweenColor>();
  colour->target = bare;
  auto* noTarget = bare->AddComponent<TweenScale>();
  noTarget->to = {5, 5, 5};
  bare->AddComponent<TweenAnimation>()->Play(false);
  runtime->StepFrames(3);
  EXPECT_EQ(bare->transform()->localPosition(), pa::Vector3(0, 0, 0));
  EXPECT_EQ(bare->transform()->localScale(), pa::Vector3(1, 1, 1));
}

TEST_F(TweenTest, SetUpNeverLowersTheTotalTime) {
  auto* scale = AddTween<TweenScale>(0.5f, 1);
  Animation()->SetUp();
  EXPECT_FLOAT_EQ(anim->totalTime, 1.5f);
  // The end is now 0.5 + 0.1 = 0.6, but the total stays at 1.5. Shortening a tween therefore does
  // not shorten later plays, while lengthening it to 3 raises the total to 3.5.
  scale->animationTime = 0.1f;
  anim->SetUp();
  EXPECT_FLOAT_EQ(anim->totalTime, 1.5f);
  scale->animationTime = 3;
  anim->SetUp();
  EXPECT_FLOAT_EQ(anim->totalTime, 3.5f);
}

TEST_F(TweenTest, PlayWhilePlayingRestartsInTheNewDirection) {
  auto* scale = AddTween<TweenScale>(0, 1);
  scale->from = {0, 0, 0};
  scale->to = {1, 1, 1};
  Animation()->Play(false);
  runtime->StepFrames(15);
  EXPECT_NEAR(ScaleX(), 0.5f, 1e-3f);
  anim->Play(true);
  EXPECT_EQ(anim->currentTime, 0);
  runtime->Step();
  // Restarted from the end, the first frame is at 1 - 1/30. Turning round at the halfway point
  // would give about 0.47.
  EXPECT_NEAR(ScaleX(), 29.0f / 30, 1e-3f) << "backwards starts again from the end";
}

}  // namespace
