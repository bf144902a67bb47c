// Placement: transforms up a parent chain, rectangle anchors on the scaled canvas, camera
// projection, collider bounds, and the clocks' and random draws' promises.

#include <gmock/gmock.h>

#include "engine_fixture.h"

namespace pa::testing {
namespace {

// The label tells the calls apart, since a failure is reported at the lines in this helper. EXPECT
// rather than ASSERT lets all three components be reported.
void ExpectNear(Vector3 a, Vector3 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-3) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3) << what;
  EXPECT_NEAR(a.z, b.z, 1e-3) << what;
}

class LayoutTest : public EngineTest {};

TEST_F(LayoutTest, ChildPlacementFollowsParentScaleAndReparenting) {
  GameObject* parent = GameObject::Create("p");
  parent->transform()->SetPosition({10, 0, 0});
  parent->transform()->SetLocalScale({-1, 1, 1});  // a character facing right
  GameObject* hand = GameObject::Create("hand", parent->transform());
  hand->transform()->SetLocalPosition({0.5f, 0.2f, 0});
  // The parent's scale of -1 turns the offset round: 10 + (-1 * 0.5) = 9.5.
  ExpectNear(hand->transform()->position(), {9.5f, 0.2f, 0}, "mirrored child");
  // With true the world placement is kept, so the mirroring moves into the child's own scale, now
  // -1.
  hand->transform()->SetParent(nullptr, true);
  ExpectNear(hand->transform()->position(), {9.5f, 0.2f, 0}, "world kept");
  EXPECT_EQ(hand->transform()->localScale().x, -1.0f);
  // With false the local numbers are kept instead, so the same 9.5 is now measured from the parent
  // and the object moves in the world.
  hand->transform()->SetParent(parent->transform(), false);
  ExpectNear(hand->transform()->localPosition(), {9.5f, 0.2f, 0}, "local kept");
  EXPECT_EQ(parent->transform()->Find("hand"), hand->transform());
}

TEST_F(LayoutTest, CanvasScalesTheDesignSpaceToEachScreen) {
  struct Case {
    int w, h;
    float scale;
    Rect button;  // screen rect of a 200 x 100 button anchored at the top right, 20 in
  };
  // The scale is the smaller of width / 900 and height / 1600, so the whole design space fits. For
  // 1536 x 2048 that is min(1.707, 1.28) = 1.28, and the button's left edge is 1536 - 20 * 1.28 -
  // 200 * 1.28 = 1254.4.
  const Case cases[] = {
      {900, 1600, 1.0f, {680, 1480, 200, 100}},
      {1080, 1920, 1.2f, {816, 1776, 240, 120}},
      {1536, 2048, 1.28f, {1254.4f, 1894.4f, 256, 128}},  // wider: room at the sides
      // A tall phone, 390 x 844 at a device-pixel ratio of 3 and at 1: room above and below.
      {1170, 2532, 1.3f, {884, 2376, 260, 130}},
      {390, 844, 390 / 900.0f, {294.6667f, 792, 86.6667f, 43.3333f}},
  };
  GameObject* canvas = GameObject::CreateUI("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* b = GameObject::CreateUI("b", canvas->transform());
  auto* rt = static_cast<RectTransform*>(b->transform());
  // Anchors and pivot are all the top right corner, so the offset of -20, -20 moves the button's
  // own top right corner inwards.
  rt->Place({1, 1}, {1, 1}, {1, 1}, {-20, -20}, {200, 100});
  for (const Case& c : cases) {
    // One canvas goes through all the sizes, so each case also checks the change from the one
    // before. A frame runs between the new size and the readings.
    runtime.input().ScreenSize(c.w, c.h);
    runtime.Step();
    EXPECT_NEAR(canvas->GetComponent<Canvas>()->scaleFactor(), c.scale, 1e-4) << c.w;
    const Rect r = rt->screenRect();
    EXPECT_NEAR(r.x, c.button.x, 0.01) << c.w;
    EXPECT_NEAR(r.y, c.button.y, 0.01) << c.w;
    EXPECT_NEAR(r.width, c.button.width, 0.01) << c.w;
    EXPECT_NEAR(r.height, c.button.height, 0.01) << c.w;
  }
}

TEST_F(LayoutTest, StretchedChildFillsItsParentAndSettingPositionRoundTrips) {
  GameObject* canvas = GameObject::CreateUI("Canvas");
  canvas->AddComponent<Canvas>();
  runtime.Step();
  GameObject* panel = GameObject::CreateUI("panel", canvas->transform());
  auto* rt = static_cast<RectTransform*>(panel->transform());
  rt->Stretch();
  EXPECT_EQ(rt->screenRect(), (Rect{0, 0, 900, 1600}));
  rt->SetPosition({100, 200, 0});  // a name plate placed at a screen point
  ExpectNear(rt->position(), {100, 200, 0}, "set position");
  // The anchored position is measured from the middle of the 900 x 1600 parent: 100 - 450 = -350
  // and 200 - 800 = -600.
  EXPECT_NEAR(rt->anchoredPosition().x, -350, 1e-3);
  EXPECT_NEAR(rt->anchoredPosition().y, -600, 1e-3);
}

TEST_F(LayoutTest, CameraProjectsWorldPointsIntoItsViewport) {
  GameObject* o = GameObject::Create("cam");
  o->SetTag("MainCamera");
  o->transform()->SetPosition({2, 1, -10});
  auto* cam = o->AddComponent<Camera>();
  // The size is half the visible height: 16 units over 1600 pixels make 100 pixels a unit, and so
  // 4.5 units from the centre to the right edge. The expected z of 10 is the distance from the
  // camera at z = -10.
  cam->SetOrthographicSize(8);
  EXPECT_EQ(Camera::main(), cam);
  ExpectNear(cam->WorldToScreenPoint({2, 1, 0}), {450, 800, 10}, "centre");
  ExpectNear(cam->WorldToScreenPoint({2, 9, 0}), {450, 1600, 10}, "top edge");
  ExpectNear(cam->WorldToScreenPoint({6.5f, 1, 0}), {900, 800, 10}, "right edge (4.5 units)");
  // This viewport runs from 0.125 to 0.875 of the width, so its middle is still at pixel 450.
  cam->SetRect({0.125f, 0, 0.75f, 1});
  ExpectNear(cam->WorldToScreenPoint({2, 1, 0}), {450, 800, 10}, "narrowed viewport centre");
  const Vector3 back = cam->ScreenToWorldPoint(cam->WorldToScreenPoint({3, -2, 0}));
  ExpectNear(back, {3, -2, 0}, "round trip");
  // Camera::main goes by the tag, so the camera stops being the main one though it still exists.
  o->SetTag("Untagged");
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(LayoutTest, BoxColliderBoundsFollowTheTransform) {
  GameObject* o = GameObject::Create("body");
  o->transform()->SetPosition({1, 2, 0});
  o->transform()->SetLocalScale({-2, 0.5f, 1});
  auto* box = o->AddComponent<BoxCollider2D>();
  box->SetSize({1, 4});
  box->SetOffset({0, 1});
  // The offset is scaled before it is added, 2 + 0.5 * 1 = 2.5, and a negative scale still gives a
  // positive size: |-2| * 1 = 2.
  const Bounds b = box->bounds();
  ExpectNear(b.center, {1, 2.5f, 0}, "centre");
  ExpectNear(b.size, {2, 2, 0}, "size");
  // A search for the base type finds the box, and the search includes the object itself.
  EXPECT_NE(o->GetComponentInChildren<Collider2D>(), nullptr);
}

TEST_F(LayoutTest, ClocksAdvanceOneFrameAtTheTargetRate) {
  runtime.Step();
  EXPECT_EQ(Time::time(), 0.0f) << "the first frame is at game time 0";
  EXPECT_NEAR(Time::deltaTime(), 1.0 / 30, 1e-6);
  runtime.StepFrames(30);
  EXPECT_NEAR(Time::time(), 1.0, 1e-5);
  EXPECT_NEAR(Time::realtimeSinceStartup(), 1.0, 1e-5);
  Time::SetTimeScale(0.5f);
  Application::SetTargetFrameRate(60);
  // Sixty frames at 60 a second add one real second but only half a game second, which takes the
  // clocks from 1.0 to 2.0 and 1.5.
  runtime.StepFrames(60);
  EXPECT_NEAR(Time::time(), 1.5, 1e-4) << "scaled";
  EXPECT_NEAR(Time::realtimeSinceStartup(), 2.0, 1e-4) << "not scaled";
}

TEST_F(LayoutTest, RandomRangesKeepTheirBoundsAndRepeatForASeed) {
  Random::InitState(42);
  std::vector<int> first;
  bool sawMin = false, sawMaxMinusOne = false;
  for (int i = 0; i < 2000; ++i) {
    // The whole-number range leaves out its upper bound, while the float range below may return
    // it.
    const int v = Random::Range(1, 4);
    ASSERT_GE(v, 1);
    ASSERT_LT(v, 4);
    sawMin = sawMin || v == 1;
    sawMaxMinusOne = sawMaxMinusOne || v == 3;
    if (i < 10) first.push_back(v);
    const float f = Random::Range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawMin && sawMaxMinusOne);
  // An empty or reversed range gives its first argument.
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 2), 5);
  Random::InitState(42);
  std::vector<int> again;
  for (int i = 0; i < 10; ++i) {
    again.push_back(Random::Range(1, 4));
    // The first run drew a float after each whole number, so the replay has to draw one too or the
    // two sequences drift apart.
    Random::Range(-1.0f, 1.0f);
  }
  EXPECT_EQ(first, again);
}

TEST_F(LayoutTest, PingPongAndLerpHelpers) {
  struct Case {
    float t, expected;
  };
  // The value climbs to 4 and falls back over a period of 8: 5 gives 4 - 1 = 3, and 9 starts again
  // at 1.
  for (Case c : {Case{0, 0}, Case{2, 2}, Case{4, 4}, Case{5, 3}, Case{8, 0}, Case{9, 1}})
    EXPECT_NEAR(Mathf::PingPong(c.t, 4), c.expected, 1e-5) << c.t;
  EXPECT_EQ(Mathf::Lerp(0, 10, 0.4f), 4.0f);
  // The fraction is held to at most 1, so the result stops at the end value.
  EXPECT_EQ(Mathf::Lerp(0, 10, 2.0f), 10.0f);
  ExpectNear(Vector3::Lerp({-10, 0, 0}, {0, 0, -10}, 0.4f), {-6, 0, -4}, "lerp");
}

}  // namespace
}  // namespace pa::testing
