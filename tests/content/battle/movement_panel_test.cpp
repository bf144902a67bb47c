// The movement panel as the game scenes build it, on a 450 x 800 phone: the thumb's band at the
// bottom takes the drags and the stick shows them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/battle/movement_panel.h"
#include "engine/draw_list.h"
#include "engine/runtime.h"
#include "phone_screen.h"
#include "platform/engine.h"

namespace pa::content::battle {
namespace {

// Drives the movement panel with simulated pointer events and checks where its stick stands, what
// it reports and what is drawn. SetUp builds the panel under an inactive canvas, activates it,
// subscribes to the Axis event and steps once. From then on Send puts a pointer event into the
// runtime's input and steps a frame, after which the tests read the screen rectangles and the
// collected axes. Pixel values rely on the 450 x 800 screen, with y growing upwards.
class MovementPanelScene : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime = StartPhoneScreen();
    GameObject* canvas = MakeScreenCanvas();
    canvas->SetActive(false);  // Awake once the references are set, as a scene builder does
    input = BuildMovementPanel(*canvas->transform());
    canvas->SetActive(true);
    input->Axis.Add([this](Vector2 axis) { axes.push_back(axis); });
    runtime->Step();
  }
  static RectTransform* Rect(const char* path) {
    GameObject* o = GameObject::Find(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? static_cast<RectTransform*>(o->transform()) : nullptr;
  }
  // The events share pointer id 1, so they form one touch; the step lets the panel handle the
  // event before the caller checks.
  void Send(void (InputSink::*what)(int, Vector2), Vector2 at) {
    (runtime->input().*what)(1, at);
    runtime->Step();
  }

  std::unique_ptr<Runtime> runtime;
  CrossPlatformInputManager* input = nullptr;
  std::vector<Vector2> axes;
};

TEST_F(MovementPanelScene, TheStickRestsAtTheBottomCentreAndTheBandTakesTheThumb) {
  const ::pa::Rect panel = Rect("Canvas/MovementPanel")->screenRect();
  EXPECT_EQ(panel.xMin(), 0);
  EXPECT_EQ(panel.xMax(), 450);
  EXPECT_EQ(panel.yMin(), 0);
  EXPECT_GT(panel.height, 250) << "the thumb needs room";
  EXPECT_LT(panel.height, 400) << "the upper half of the screen is the field";
  const ::pa::Rect base = Rect("Canvas/MovementPanel/StickBase")->screenRect();
  EXPECT_NEAR(base.center().x, 225, 1);
  EXPECT_GT(base.yMin(), 20) << "the stick stays clear of the screen's edge";
  // Height 60 lies in the band, whose own object must be the top hit; height 600 is above a panel
  // lower than 400, so nothing is hit.
  EXPECT_EQ(EventSystem::RaycastTop({225, 60}), GameObject::Find("Canvas/MovementPanel"));
  EXPECT_EQ(EventSystem::RaycastTop({225, 600}), nullptr);
}

TEST_F(MovementPanelScene, TheStickComesUnderTheThumbLeansWithItAndGoesBackOnRelease) {
  RectTransform* base = Rect("Canvas/MovementPanel/StickBase");
  RectTransform* knob = Rect("Canvas/MovementPanel/StickBase/StickKnob");
  const Vector2 rest = base->screenRect().center();
  Send(&InputSink::PointerDown, {120, 200});
  EXPECT_NEAR(base->screenRect().center().x, 120, 0.5f);
  EXPECT_NEAR(base->screenRect().center().y, 200, 0.5f);
  Send(&InputSink::PointerMove, {150, 200});
  EXPECT_NEAR(knob->screenRect().center().x, 150, 0.5f);
  Send(&InputSink::PointerMove, {400, 200});  // far past the rim: the knob stays on it
  const float reach = knob->screenRect().center().x - base->screenRect().center().x;
  EXPECT_GT(reach, 20);
  EXPECT_LT(reach, base->screenRect().width * 0.5f);
  Send(&InputSink::PointerUp, {400, 200});
  EXPECT_EQ(base->screenRect().center(), rest);
  EXPECT_EQ(knob->screenRect().center(), rest);
  // Each move reports its distance from the previous point, not from the press: 150 - 120 = 30,
  // then 400 - 150 = 250. The release adds a zero and the press adds nothing. The knob's stop at
  // the rim does not shorten the 250.
  EXPECT_EQ(axes, (std::vector<Vector2>{{30, 0}, {250, 0}, {0, 0}}));

  Send(&InputSink::PointerDown, {5, 5});  // a press in the corner keeps the stick whole
  // Half the base is more than 20 wide, as the reach above shows, so a base centred at x = 5 would
  // stick out past the left edge.
  EXPECT_GE(base->screenRect().xMin(), 0);
  EXPECT_GE(base->screenRect().yMin(), 0);
  Send(&InputSink::PointerUp, {5, 5});
}

TEST_F(MovementPanelScene, TheStickIsDrawnAndThePanelItselfIsNot) {
  Send(&InputSink::PointerDown, {225, 180});
  Send(&InputSink::PointerMove, {260, 220});
  DrawList list;
  BuildDrawList(list);
  ASSERT_EQ(list.ui.size(), 3u) << "the stick's shade, ring and knob, and nothing for the band";
  for (const UiView& v : list.ui)
    EXPECT_NE(v.sprite, nullptr);
  SavePicture(*runtime, "movement_panel");
}

}  // namespace
}  // namespace pa::content::battle
