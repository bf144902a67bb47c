/*
 * Tests the component that turns pointer callbacks on a UI element into down, drag, click, up and
 * pinch events. Some tests send input through the runtime and its raycast, while others call the
 * sender's pointer methods with hand-made data. The sender keeps up to two pressed pointers in
 * touchData. One tracked pointer produces drags, two produce pinches, and a release clears the
 * list. Handlers write the event name and pointer id into a shared list, so tests can compare the
 * whole order at once.
 */
#include "game/ui/touch_event_sender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime.h"

namespace {

using Lattice::Input::InputExtensions;
using Lattice::Input::TouchEventArgs;
using Lattice::Input::TouchEventSender;

// A 200 x 200 element in the middle of the screen, with every event recorded.
class TouchEventSenderTest : public ::testing::Test {
 protected:
  // The element spans 100 pixels to each side of the screen centre. Down, up, drag and click take
  // several handlers through Add, while pinchEvent is a single function that is assigned.
  void SetUp() override {
    pa::GameObject* canvas = pa::GameObject::CreateUI("Canvas");
    static_cast<pa::RectTransform*>(canvas->transform())->Stretch();
    canvas->AddComponent<pa::Canvas>();
    pa::GameObject* object = pa::GameObject::CreateUI("Button", canvas->transform());
    static_cast<pa::RectTransform*>(object->transform())
        ->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
    element = object->AddComponent<pa::Image>();
    sender = InputExtensions::OnTouchEvent(element);
    ASSERT_NE(sender, nullptr);
    sender->downEvent.Add([this](TouchEventArgs a) { Record("down", a); });
    sender->upEvent.Add([this](TouchEventArgs a) { Record("up", a); });
    sender->dragEvent.Add([this](TouchEventArgs a) { Record("drag", a); });
    sender->clickEvent.Add([this](TouchEventArgs a) { Record("click", a); });
    sender->pinchEvent = [this](float change) { pinches.push_back(change); };
    runtime.Step();
  }

  // Writes entries such as "down:1". Handlers rely on the pointer data being set, so a null is
  // reported before it is read.
  void Record(const std::string& what, TouchEventArgs args) {
    ASSERT_NE(args.pointerEventData, nullptr);
    events.push_back(what + ":" + std::to_string(args.pointerEventData->pointerId()));
  }

  // Declared first, so it exists before SetUp creates objects and is destroyed after the other
  // members.
  pa::Runtime runtime;
  pa::Image* element = nullptr;
  TouchEventSender* sender = nullptr;
  std::vector<std::string> events;
  std::vector<float> pinches;
};

TEST_F(TouchEventSenderTest, ADragThatEndsFarOutsideIsStillAClickThenAnUp) {
  const float w = static_cast<float>(pa::Screen::width());
  const float h = static_cast<float>(pa::Screen::height());
  // The corner point is 5 pixels in from the far edges. The two raycast checks below make sure
  // that the drag really starts on the element and ends off it.
  const pa::Vector2 centre{w / 2, h / 2}, corner{w - 5, h - 5};
  ASSERT_EQ(pa::EventSystem::RaycastTop(centre), element->gameObject());
  ASSERT_NE(pa::EventSystem::RaycastTop(corner), element->gameObject());
  runtime.input().PointerDown(1, centre);
  runtime.Step();
  runtime.input().PointerMove(1, {w / 2, h / 2 + 200});
  runtime.Step();
  runtime.input().PointerMove(1, corner);
  runtime.Step();
  runtime.input().PointerUp(1, corner);
  runtime.Step();
  // The least possible sequence is down, drag, click, up. Only the ends are compared exactly,
  // since the number of drags in between is left open. The click comes even though the finger was
  // released elsewhere, and it comes before the up.
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events.front(), "down:1");
  EXPECT_EQ(events[events.size() - 2], "click:1");
  EXPECT_EQ(events.back(), "up:1");
  const auto drags = std::count(events.begin(), events.end(), "drag:1");
  EXPECT_GE(drags, 1);
  EXPECT_TRUE(sender->touchData.empty());
}

TEST_F(TouchEventSenderTest, SamePointerTwiceIsTrackedOnceAndAThirdFingerIsNotTracked) {
  pa::PointerEventData a(1, {100, 100}, {100, 100}, {}), b(2, {200, 100}, {200, 100}, {}),
      c(3, {300, 100}, {300, 100}, {});
  // Pressing the same pointer again raises the down event again but adds no second entry. The
  // third finger is likewise announced as "down:3" without being tracked.
  sender->OnPointerDown(a);
  sender->OnPointerDown(a);
  EXPECT_EQ(sender->touchData.size(), 1u);
  sender->OnPointerDown(b);
  sender->OnPointerDown(c);
  // touchData stores the addresses of the caller's event data in press order, so that data has to
  // stay alive until the release.
  EXPECT_EQ(sender->touchData, (std::vector<pa::PointerEventData*>{&a, &b}));
  EXPECT_EQ(events, (std::vector<std::string>{"down:1", "down:1", "down:2", "down:3"}));
}

TEST_F(TouchEventSenderTest, TwoFingersPinchInsteadOfDraggingAndTheFirstReleaseForgetsBoth) {
  pa::PointerEventData a(1, {100, 100}, {100, 100}, {}), b(2, {200, 100}, {200, 100}, {});
  sender->OnPointerDown(a);
  sender->OnPointerDown(b);
  // Apart by 50 pixels from where they were pressed.
  a.SetPosition({80, 100});
  b.SetPosition({250, 100});
  // The sender reads both tracked positions when either finger drags, so moving the data objects
  // first is enough.
  sender->OnDrag(a);
  a.SetPosition({110, 100});
  b.SetPosition({180, 100});
  sender->OnDrag(b);
  ASSERT_EQ(pinches.size(), 2u);
  // The change is measured from the distance at the press, which was 100. Positions 80 and 250 are
  // 170 apart and give 70, and positions 110 and 180 are 70 apart and give -30. Measured from the
  // previous drag, the second value would be -100.
  EXPECT_FLOAT_EQ(pinches[0], 70);
  EXPECT_FLOAT_EQ(pinches[1], -30);
  EXPECT_EQ(std::count(events.begin(), events.end(), "drag:1"), 0);

  // Releasing one finger empties the list, so the drag of the other finger below raises neither a
  // drag nor a pinch.
  sender->OnPointerUp(b);
  EXPECT_TRUE(sender->touchData.empty());
  sender->OnDrag(a);
  EXPECT_EQ(events, (std::vector<std::string>{"down:1", "down:2", "click:2", "up:2"}));
  EXPECT_EQ(pinches.size(), 2u);
}

TEST_F(TouchEventSenderTest, OneFingerDragsCarryTheEnginesDelta) {
  pa::PointerEventData a(7, {100, 100}, {100, 100}, {});
  sender->OnPointerDown(a);
  a.SetPosition({130, 90});
  a.SetDelta({30, -10});
  std::vector<pa::Vector2> deltas;
  // Added next to the recording handler from SetUp, because Record keeps only the id and not the
  // delta.
  sender->dragEvent.Add(
      [&deltas](TouchEventArgs args) { deltas.push_back(args.pointerEventData->delta()); });
  sender->OnDrag(a);
  EXPECT_EQ(deltas, (std::vector<pa::Vector2>{{30, -10}}));
  EXPECT_TRUE(pinches.empty());
}

TEST_F(TouchEventSenderTest, HandlersCanBeRemovedAgainAndAnElementWithoutHandlersIsFine) {
  int calls = 0;
  auto token = sender->clickEvent.Add([&calls](TouchEventArgs) { ++calls; });
  pa::PointerEventData a(1, {0, 0}, {0, 0}, {});
  // A release without an earlier press still raises a click, so this test needs no OnPointerDown.
  // The second release must leave the count at 1, as the handler has been removed by its token.
  sender->OnPointerUp(a);
  EXPECT_TRUE(sender->clickEvent.Remove(token));
  sender->OnPointerUp(a);
  EXPECT_EQ(calls, 1);

  // Nothing is attached to this sender, including pinchEvent, so each call has to cope with having
  // no one to notify.
  TouchEventSender bare;
  bare.OnPointerDown(a);
  bare.OnDrag(a);
  bare.OnPointerUp(a);
  EXPECT_TRUE(bare.touchData.empty());
}

TEST_F(TouchEventSenderTest, OnTouchEventFindsOrAddsOneSenderAndRefusesWhatIsGone) {
  // Asking through the image or through its transform leads to the same component, and repeated
  // calls must not stack a second one that would double the events.
  EXPECT_EQ(InputExtensions::OnTouchEvent(element), sender);
  auto* rect = static_cast<pa::RectTransform*>(element->transform());
  EXPECT_EQ(InputExtensions::OnTouchEvent(rect), sender);
  EXPECT_EQ(element->gameObject()->GetComponents<TouchEventSender>().size(), 1u);

  // The handle is kept past the object's destruction. Once the step has removed the object, asking
  // for a sender gives null and does not add one to a dead element.
  pa::Handle<pa::Image> handle(element);
  pa::Object::Destroy(element->gameObject());
  runtime.Step();
  EXPECT_EQ(InputExtensions::OnTouchEvent(handle.get()), nullptr);
  // The cast gives the null a type, so that the transform overload is the one called.
  EXPECT_EQ(InputExtensions::OnTouchEvent(static_cast<pa::RectTransform*>(nullptr)), nullptr);
}

}  // namespace
