/*
 * Checks the touch side of the game's UI with simulated fingers and screens. In the panel tests,
 * pointer events go through the runtime's input to an invisible panel, the input manager turns
 * them into movement axes, and a listener collects these in order for comparison. The camera tests
 * need no input: they create a runtime with a given screen size, add the aspect component beside a
 * camera, and read the resulting viewport.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/draw_list.h"
#include "engine/runtime.h"
#include "game/ui/cross_platform_input_manager.h"
#include "game/ui/rect_raycast.h"
#include "game/ui/stable_aspect.h"
#include "game/ui/touch_event_sender.h"
#include "platform/engine.h"

namespace {

// The lower half of a 900 x 1600 screen is an invisible panel; the movement axes it reports are
// written down.
class MovementPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime = std::make_unique<pa::Runtime>();
    canvas = pa::GameObject::CreateUI("Canvas");
    static_cast<pa::RectTransform*>(canvas->transform())->Stretch();
    canvas->AddComponent<pa::Canvas>();
    panel = pa::GameObject::CreateUI("Panel", canvas->transform());
    // Anchored from (0, 0) to (1, 0.5) of the stretched canvas with no extra size, this covers 900
    // x 800 with y counted from the bottom. A touch at y = 300 is on the panel, one at y = 1200 is
    // above it.
    static_cast<pa::RectTransform*>(panel->transform())
        ->Place({0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    graphic = panel->AddComponent<RectRaycast>();
    graphic->SetColor(pa::Color::red());
    runtime->Step();
  }

  CrossPlatformInputManager* MakeManager(bool withPanel) {
    pa::GameObject* o = pa::GameObject::Create("Input");
    o->SetActive(false);  // as a scene builder does: references first, then Awake
    auto* manager = o->AddComponent<CrossPlatformInputManager>();
    // With no panel given, touchPanel keeps its default and the manager has nothing to listen to.
    // The listener below is also added before activation, so it is in place when Awake runs.
    if (withPanel) manager->touchPanel = static_cast<pa::RectTransform*>(panel->transform());
    manager->Axis.Add([this](pa::Vector2 axis) { axes.push_back(axis); });
    o->SetActive(true);
    return manager;
  }
  // Down, Move and Up each step a frame after their event, so successive moves are handled one at
  // a time and are not merged into a single drag.
  void Down(int id, pa::Vector2 at) {
    runtime->input().PointerDown(id, at);
    runtime->Step();
  }
  void Move(int id, pa::Vector2 at) {
    runtime->input().PointerMove(id, at);
    runtime->Step();
  }
  void Up(int id, pa::Vector2 at) {
    runtime->input().PointerUp(id, at);
    runtime->Step();
  }

  std::unique_ptr<pa::Runtime> runtime;
  pa::GameObject* canvas = nullptr;
  pa::GameObject* panel = nullptr;
  RectRaycast* graphic = nullptr;
  std::vector<pa::Vector2> axes;
};

TEST_F(MovementPanelTest, EachDragReportIsTheFingersMoveAndLiftingItStops) {
  MakeManager(true);
  Down(1, {300, 300});
  EXPECT_TRUE(axes.empty()) << "a press alone is no movement";
  Move(1, {330, 300});
  Move(1, {330, 300});  // resting: nothing reported
  Move(1, {320, 340});
  Up(1, {320, 340});
  // Each report is the difference from the previous position: 300 to 330 gives {30, 0}, then (330,
  // 300) to (320, 340) gives {-10, 40}. Lifting adds the {0, 0} that stops the movement.
  EXPECT_EQ(axes, (std::vector<pa::Vector2>{{30, 0}, {-10, 40}, {0, 0}}));
}

TEST_F(MovementPanelTest, ASecondFingerIsNotFollowedAndTheFirstLiftStops) {
  MakeManager(true);
  Down(1, {200, 300});
  Down(2, {600, 300});
  Move(2, {650, 300});
  Move(1, {250, 300});
  EXPECT_TRUE(axes.empty()) << "two fingers on the panel move nothing";
  // Lifting either finger sends the stop, here the second one although the first was down earlier.
  // Finger 1 must then be pressed anew before it can move anything, so its step to 280 adds no
  // report.
  Up(2, {650, 300});
  Move(1, {280, 300});
  EXPECT_EQ(axes, (std::vector<pa::Vector2>{{0, 0}}))
      << "after the first lift the remaining finger is forgotten";
}

TEST_F(MovementPanelTest, WithoutAPanelTheAxisIsNeverCalled) {
  MakeManager(false);
  Down(1, {300, 300});
  Move(1, {360, 300});
  Up(1, {360, 300});
  EXPECT_TRUE(axes.empty());
}

TEST_F(MovementPanelTest, ThePanelIsTheScenesOneInstanceAndGoesWithIt) {
  EXPECT_EQ(CrossPlatformInputManager::Instance(), nullptr);
  CrossPlatformInputManager* manager = MakeManager(true);
  EXPECT_EQ(CrossPlatformInputManager::Instance(), manager);
  pa::Object::Destroy(manager->gameObject());
  // The instance is looked up only after a frame has passed, which gives the destruction time to
  // take effect.
  runtime->Step();
  EXPECT_EQ(CrossPlatformInputManager::Instance(), nullptr);
  Down(1, {300, 300});
  Move(1, {360, 300});  // its handlers on the panel outlive it harmlessly
  Up(1, {360, 300});
  EXPECT_TRUE(axes.empty());
}

TEST_F(MovementPanelTest, AnInvisibleRectangleDrawsNothingYetTakesEveryTouch) {
  pa::DrawList list;
  pa::BuildDrawList(list);
  EXPECT_TRUE(list.ui.empty()) << "a red RectRaycast draws no pixels";
  // Both points lie in the middle of the screen's width, so only the height decides: 200 is within
  // the panel's 800, while 1200 is above it and hits nothing, not even the canvas.
  EXPECT_EQ(pa::EventSystem::RaycastTop({450, 200}), panel);
  EXPECT_EQ(pa::EventSystem::RaycastTop({450, 1200}), nullptr);

  std::vector<const char*> seen;
  auto* sender = Lattice::Input::InputExtensions::OnTouchEvent(graphic);
  sender->downEvent.Add([&](Lattice::Input::TouchEventArgs) { seen.push_back("down"); });
  sender->dragEvent.Add([&](Lattice::Input::TouchEventArgs) { seen.push_back("drag"); });
  sender->upEvent.Add([&](Lattice::Input::TouchEventArgs) { seen.push_back("up"); });
  Down(1, {450, 200});
  Move(1, {500, 200});
  Up(1, {500, 200});
  EXPECT_EQ(seen, (std::vector<const char*>{"down", "drag", "up"}));
}

struct AspectCase {
  pa::Vector2Int screen;
  pa::Rect viewport;
};

class StableAspectTest : public ::testing::TestWithParam<AspectCase> {};

TEST_P(StableAspectTest, TheDesignShapeFillsTheScreenWithBarsOnTheLongerSide) {
  const AspectCase c = GetParam();
  pa::Runtime runtime({}, pa::MakeHeadlessPresenter(c.screen));
  pa::GameObject* o = pa::GameObject::Create("Main Camera");
  // The camera has to be on the object before StableAspect is added, as the component picks it up
  // while being added: the checks below run without a single frame.
  pa::Camera* camera = o->AddComponent<pa::Camera>();
  auto* aspect = o->AddComponent<StableAspect>();
  EXPECT_EQ(aspect->cam.get(), camera);
  EXPECT_FLOAT_EQ(camera->orthographicSize(), 8);
  const pa::Rect r = camera->rect();
  // The tolerance leaves room for expected fractions that are written out to seven digits.
  EXPECT_NEAR(r.x, c.viewport.x, 1e-4);
  EXPECT_NEAR(r.y, c.viewport.y, 1e-4);
  EXPECT_NEAR(r.width, c.viewport.width, 1e-4);
  EXPECT_NEAR(r.height, c.viewport.height, 1e-4);
}

// The viewports are fractions of the screen that keep a 9:16 shape. On 1536 x 2048 the screen's
// ratio is 0.75, so the width shrinks to 0.5625 / 0.75 = 0.75 and the remaining 0.25 is split into
// bars of 0.125. On 1125 x 2436 the screen is narrower than the design, so the height shrinks
// instead, to 1600 / 1948.8, where 1948.8 is 2436 scaled to a width of 900.
INSTANTIATE_TEST_SUITE_P(
    Screens, StableAspectTest,
    ::testing::Values(AspectCase{{1080, 1920}, {0, 0, 1, 1}}, AspectCase{{450, 800}, {0, 0, 1, 1}},
                      AspectCase{{1536, 2048}, {0.125f, 0, 0.75f, 1}},
                      AspectCase{{1125, 2436}, {0, (1 - 1600 / 1948.8f) / 2, 1, 1600 / 1948.8f}},
                      AspectCase{{1600, 900}, {(1 - 0.31640625f) / 2, 0, 0.31640625f, 1}},
                      // A tall phone (390 x 844 at a device-pixel ratio of 3), upright and on
                      // its side.
                      AspectCase{{1170, 2532}, {0, (1 - 0.8214849f) / 2, 1, 0.8214849f}},
                      AspectCase{{2532, 1170}, {(1 - 0.2599230f) / 2, 0, 0.2599230f, 1}}));

TEST(StableAspectAlone, WithoutACameraOnItsObjectItDoesNothing) {
  pa::Runtime runtime;
  // This camera sits on a different object, so the lonely component must leave it alone: it keeps
  // the full viewport and the size of 5, not the 8 that StableAspect sets.
  pa::GameObject* other = pa::GameObject::Create("Camera");
  pa::Camera* camera = other->AddComponent<pa::Camera>();
  pa::GameObject::Create("Lonely")->AddComponent<StableAspect>();
  runtime.Step();
  EXPECT_EQ(camera->rect(), (pa::Rect{0, 0, 1, 1}));
  EXPECT_FLOAT_EQ(camera->orthographicSize(), 5);
}

}  // namespace
