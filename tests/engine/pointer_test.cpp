// Pointer routing: press on the top-most ray target, drags after the threshold with deltas
// since the previous report, release to the pressed element wherever it happens, several
// pointers at once.

#include <gmock/gmock.h>

#include "engine_fixture.h"

namespace pa::testing {
namespace {

using ::testing::ElementsAre;

// Logs notifications as "<name>.<kind>#<pointer>" with positions and deltas where useful.
struct Probe : Component,
               IPointerDownHandler,
               IPointerUpHandler,
               IPointerClickHandler,
               IDragHandler {
  // Note writes through this without a null check, so it must be set before the first pointer
  // event; Element does so as it adds the probe.
  std::vector<std::string>* log = nullptr;
  // Holds the addresses of the records, not copies, so reading an entry later shows the record as
  // it is then. Note fills both lists together: entry i belongs to this probe's i-th notification,
  // while log may be shared with other probes.
  std::vector<PointerEventData*> seen;
  void Note(const char* kind, PointerEventData& e, bool withDelta = false) {
    std::string s = name() + "." + kind + "#" + std::to_string(e.pointerId());
    // The casts cut fractions towards zero, so the tests use whole-number positions to get exact
    // text.
    if (withDelta)
      s += " d=" + std::to_string(static_cast<int>(e.delta().x)) + "," +
           std::to_string(static_cast<int>(e.delta().y));
    log->push_back(s);
    seen.push_back(&e);
  }
  void OnPointerDown(PointerEventData& e) override { Note("down", e); }
  void OnPointerUp(PointerEventData& e) override { Note("up", e); }
  void OnPointerClick(PointerEventData& e) override { Note("click", e); }
  void OnDrag(PointerEventData& e) override { Note("drag", e, true); }
};

class PointerTest : public EngineTest {
 protected:
  std::vector<std::string> log;
  Transform* canvas = nullptr;

  void SetUp() override {
    EngineTest::SetUp();
    GameObject* c = GameObject::CreateUI("Canvas");
    c->AddComponent<Canvas>();
    canvas = c->transform();
  }
  // A ray-target image of the given rectangle (centre and size in design units).
  GameObject* Element(const char* name, Vector2 centre, Vector2 size, Transform* parent = nullptr,
                      bool probe = true) {
    // Without a parent the element hangs directly under the canvas, and a later sibling lies on
    // top of an earlier one.
    GameObject* o = GameObject::CreateUI(name, parent ? parent : canvas);
    // Both anchors and the pivot are the middle, so centre is an offset from the parent's middle.
    // Screen counts from the middle of the screen in the same way, which lets a test use one pair
    // of numbers for both.
    static_cast<RectTransform*>(o->transform())
        ->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, centre, size);
    o->AddComponent<Image>();
    // Without a probe the element is still a ray target, but has no handler of its own.
    if (probe) o->AddComponent<Probe>()->log = &log;
    return o;
  }
  // The 900 x 1600 headless screen has its centre at (450, 800).
  static Vector2 Screen(Vector2 design) { return {450 + design.x, 800 + design.y}; }
};

TEST_F(PointerTest, PressDragFarAwayAndReleaseOutsideStillReachesThePressedElement) {
  Element("pad", {0, 0}, {200, 200});
  auto& in = runtime.input();
  in.PointerDown(0, Screen({0, 0}));
  // This move logs nothing, yet its distance is not lost: the first drag reports 30,0, counted
  // from the press, and not 26,0 from here.
  in.PointerMove(0, Screen({4, 0}));  // under the drag threshold
  in.PointerMove(0, Screen({30, 0}));
  // The second drag counts from the previous one: 500 - 30 = 470 across and 300 up. The point is
  // far outside the pad, which reaches only 100 units from its middle.
  in.PointerMove(0, Screen({500, 300}));
  in.PointerUp(0, Screen({500, 300}));
  runtime.Step();
  EXPECT_THAT(log,
              ElementsAre("pad.down#0", "pad.drag#0 d=30,0", "pad.drag#0 d=470,300", "pad.up#0"))
      << "no click away from the element, but the release still arrives";
}

TEST_F(PointerTest, ReleaseOverThePressedElementIsAClick) {
  Element("button", {0, 0}, {200, 100});
  runtime.input().PointerDown(3, Screen({10, 10}));
  // The two points differ, but both lie within the button's 100 units across and 50 up or down
  // from the middle, so a click follows the release. No move is sent, so no drag is expected.
  runtime.input().PointerUp(3, Screen({-20, 5}));
  runtime.Step();
  EXPECT_THAT(log, ElementsAre("button.down#3", "button.up#3", "button.click#3"));
}

TEST_F(PointerTest, TopMostRayTargetTakesThePressAndBubblesToTheNearestHandler) {
  Element("below", {0, 0}, {400, 400});
  GameObject* over = Element("over", {0, 0}, {200, 200});
  // A child graphic without handlers of its own passes the press up to its parent.
  Element("icon", {0, 0}, {50, 50}, over->transform(), false);
  GameObject* passive = Element("glass", {150, 150}, {100, 100}, nullptr, false);
  // The glass covers 100 to 200 on both axes and lies above the other elements there. As a ray
  // target it would take the second press, which would then climb to the canvas, where no probe
  // is, and below would log nothing.
  passive->GetComponent<Image>()->SetRaycastTarget(false);
  auto& in = runtime.input();
  in.PointerDown(0, Screen({0, 0}));
  in.PointerUp(0, Screen({0, 0}));
  in.PointerDown(0, Screen({150, 150}));  // the glass is no ray target: below takes it
  in.PointerUp(0, Screen({150, 150}));
  runtime.Step();
  EXPECT_THAT(log, ElementsAre("over.down#0", "over.up#0", "over.click#0", "below.down#0",
                               "below.up#0", "below.click#0"));
}

TEST_F(PointerTest, CanvasGroupThatBlocksNothingLetsPointersThrough) {
  Element("below", {0, 0}, {400, 400});
  GameObject* cover = Element("cover", {0, 0}, {400, 400});
  // The cover has a probe and is the upper of two equal rectangles, so without this setting the
  // log would show cover.down#0.
  cover->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
  runtime.input().PointerDown(0, Screen({0, 0}));
  runtime.Step();
  EXPECT_THAT(log, ElementsAre("below.down#0"));
}

// Draws nothing but still takes pointers, like an invisible touch area.
struct Invisible : Graphic {
  void OnPopulateMesh(VertexHelper& vh) override {
    // The order matters: Clear drops whatever the base class has put into the mesh, which would
    // stay if the base ran last.
    Graphic::OnPopulateMesh(vh);
    vh.Clear();
  }
};

TEST_F(PointerTest, GraphicWithoutMeshStillTakesPointers) {
  GameObject* o = GameObject::CreateUI("area", canvas);
  // Anchors at opposite corners with no extra size stretch the area over its whole parent. The
  // press below lands at (450 + 300, 800 - 700) = (750, 100), far from the middle but still
  // inside.
  static_cast<RectTransform*>(o->transform())->Place({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  o->AddComponent<Invisible>();
  o->AddComponent<Probe>()->log = &log;
  runtime.input().PointerDown(1, Screen({300, -700}));
  runtime.Step();
  EXPECT_THAT(log, ElementsAre("area.down#1"));
}

TEST_F(PointerTest, TwoPointersAtOnceAndAThirdOneEachGetTheirOwnRecords) {
  GameObject* pad = Element("pad", {0, 0}, {600, 600});
  auto& in = runtime.input();
  in.PointerDown(0, Screen({-100, 0}));
  in.PointerDown(1, Screen({100, 0}));
  in.PointerDown(2, Screen({0, 100}));
  // Deltas are kept per pointer: 150 - 100 = 50 here and 170 - 150 = 20 for the next move,
  // although pointer 0 is released in between.
  in.PointerMove(1, Screen({150, 0}));
  in.PointerUp(0, Screen({-100, 0}));
  in.PointerMove(1, Screen({170, 0}));
  runtime.Step();
  EXPECT_THAT(log, ElementsAre("pad.down#0", "pad.down#1", "pad.down#2", "pad.drag#1 d=50,0",
                               "pad.up#0", "pad.click#0", "pad.drag#1 d=20,0"));
  // The button state stands for the pointers together: pointer 0 is up, but 1 and 2 still hold it
  // down until both are released further on.
  EXPECT_TRUE(Input::GetMouseButton(0)) << "two fingers are still down";
  EXPECT_EQ(Input::touchCount(), 2);
  auto* probe = pad->GetComponent<Probe>();
  // Pointer 1's record is the same object at every notification, with its press position.
  EXPECT_EQ(probe->seen[1], probe->seen[3]);
  EXPECT_EQ(probe->seen[3]->pressPosition(), Screen({100, 0}));
  // Entry 3 was noted at the drag to 150, yet reads 170, because the later move updated the same
  // record. A test that needs the position at the time of a notification has to copy it inside
  // Note.
  EXPECT_EQ(probe->seen[3]->position(), Screen({170, 0}));
  EXPECT_NE(probe->seen[0], probe->seen[1]);
  in.PointerUp(1, Screen({170, 0}));
  in.PointerUp(2, Screen({0, 100}));
  runtime.Step();
  EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(PointerTest, DisabledOrInactiveElementsTakeNothing) {
  GameObject* a = Element("a", {0, 0}, {200, 200});
  // Only the handler is switched off here; the image stays a ray target. For b the whole object is
  // inactive. The two do not overlap, so each press tests one case.
  a->GetComponent<Probe>()->SetEnabled(false);
  GameObject* b = Element("b", {0, 300}, {200, 200});
  b->SetActive(false);
  runtime.input().PointerDown(0, Screen({0, 0}));
  runtime.input().PointerDown(1, Screen({0, 300}));
  runtime.Step();
  EXPECT_TRUE(log.empty());
}

TEST_F(PointerTest, TextEntryTakesTypedTextAndEndsItsEditWithReturnOrATapElsewhere) {
  GameObject* entry = Element("entry", {0, 0}, {400, 100}, nullptr, false);
  auto* field = entry->AddComponent<InputField>();
  // The limit counts characters, not bytes: each Japanese character takes three bytes in UTF-8.
  // The input makes 2 + 2 + 3 = 7 characters, the limit keeps "ab", the two Japanese ones and "x",
  // and the backspace then removes the "x".
  field->SetCharacterLimit(5);
  std::vector<std::string> ended;
  field->onEndEdit.Add([&](const std::string& t) { ended.push_back(t); });
  auto& in = runtime.input();
  // The tap gives the field the focus, which it needs before the typed text that follows can reach
  // it.
  in.PointerDown(0, Screen({0, 0}));
  in.PointerUp(0, Screen({0, 0}));
  in.TextInput("ab");
  in.TextInput("\xE3\x81\x82\xE3\x81\x84xyz");  // two Japanese characters and three more
  in.TextBackspace();
  in.TextSubmit();
  runtime.Step();
  EXPECT_THAT(ended, ElementsAre("ab\xE3\x81\x82\xE3\x81\x84")) << "cut at 5, then one erased";
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(field->text(), "ab\xE3\x81\x82\xE3\x81\x84");
  in.PointerDown(0, Screen({0, 0}));
  in.PointerUp(0, Screen({0, 0}));
  // The entry reaches only 50 units up from its middle, so this press misses it. It ends the
  // second edit by itself, without a release, and brings the count of ended edits to two.
  in.PointerDown(0, Screen({0, 500}));  // elsewhere
  runtime.Step();
  EXPECT_EQ(ended.size(), 2u);
}

}  // namespace
}  // namespace pa::testing
