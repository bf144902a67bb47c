// The driver's commands for fights, run in-process against a small scene: a finger held on an
// element or a screen point, a finger pushing a panel one way, and values read from objects.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/automation_driver.h"
#include "engine/runtime.h"
#include "platform/engine.h"

namespace pa {
namespace {

using ::testing::ElementsAre;

// Writes down, per frame, whether the primary button is held and where; and every drag.
struct FingerLog : Component, IDragHandler, IPointerUpHandler {
  // The pointers lead to the fixture's own vectors and counter, so a test reads the results
  // without looking the component up. drags and ups are used without a null check and must be set
  // before the first pointer event.
  std::vector<Vector2>* held = nullptr;
  std::vector<Vector2>* drags = nullptr;
  int* ups = nullptr;
  void Update() override {
    if (held && Input::GetMouseButton(0)) held->push_back(Input::mousePosition());
  }
  void OnDrag(PointerEventData& e) override { drags->push_back(e.delta()); }
  void OnPointerUp(PointerEventData&) override { ++*ups; }
};

// Loses `perSecond` hit points at every full second of game time.
struct Wound : Component {
  int hp = 100;
  int perSecond = 10;
  float since = 0;
  void Update() override {
    since += Time::deltaTime();
    // The tolerance is there because thirty float steps of 1/30 may add up to slightly under 1,
    // which would delay the loss by a frame. Subtracting 1 keeps the remainder, and the loop takes
    // several losses from one long frame.
    while (since >= 1 - 1e-4f) {
      since -= 1;
      hp -= perSecond;
    }
  }
};

class FightCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Inspector::RegisterValue("hp", [](const GameObject& o) -> std::optional<std::string> {
      const auto* w = o.GetComponent<Wound>();
      return w ? std::optional(std::to_string(w->hp)) : std::nullopt;
    });
    GameObject* canvas = GameObject::CreateUI("Canvas");
    static_cast<RectTransform*>(canvas->transform())->Stretch();
    canvas->AddComponent<Canvas>();
    GameObject* pad = GameObject::CreateUI("Pad", canvas->transform());
    // Anchor and pivot are both the bottom middle, so on the 900-wide screen the pad covers x 250
    // to 650 and y 100 to 400.
    static_cast<RectTransform*>(pad->transform())
        ->Place({0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 100}, {400, 300});  // centre (450, 250)
    pad->AddComponent<Image>();
    auto* log = pad->AddComponent<FingerLog>();
    log->held = &held;
    log->drags = &drags;
    log->ups = &ups;
    GameObject* target = GameObject::Create("Target");
    target->transform()->SetPosition({1.5f, -2, 0});
    target->AddComponent<Wound>();
    auto* other = GameObject::Create("Other")->AddComponent<Wound>();
    other->hp = 40;
    // With no loss per second this object stays at 40, so @hp=40 finds it however long a script
    // runs.
    other->perSecond = 0;
    // This frame already adds one delta to each Wound, so the first loss comes after 29 more
    // frames.
    runtime.Step();
  }

  // The exit code of the script; its output lines in `lines`.
  int Run(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    // Each call gets a new driver on the same runtime: line numbers start at 1 again, while the
    // scene and game time go on from the last script.
    AutomationDriver driver(runtime, out);
    const int code = driver.Run(in);
    lines.clear();
    std::istringstream result(out.str());
    for (std::string line; std::getline(result, line);)
      lines.push_back(line);
    return code;
  }

  Runtime runtime;
  std::vector<Vector2> held;
  std::vector<Vector2> drags;
  int ups = 0;
  std::vector<std::string> lines;
};

TEST_F(FightCommandsTest, AHoldKeepsTheFingerDownForItsTimeOnTheElementOrAPoint) {
  ASSERT_EQ(Run("hold Canvas/Pad 1\n"), 0);
  EXPECT_THAT(lines, ElementsAre("ok hold Canvas/Pad 1"));
  // The press frame and 30 frames of one second; the release frame has the finger up.
  EXPECT_EQ(held.size(), 31u);
  EXPECT_EQ(held.front(), (Vector2{450, 250}));
  EXPECT_EQ(ups, 1);
  EXPECT_TRUE(drags.empty()) << "a held finger does not move";

  held.clear();
  ASSERT_EQ(Run("hold-at 80 1500 0.5\n"), 0);
  EXPECT_THAT(lines, ElementsAre("ok hold-at 80 1500 0.5"));
  // At 30 frames a second, half a second is 15 frames, plus the press frame.
  EXPECT_EQ(held.size(), 16u) << "over nothing, the screen still feels the finger";
  EXPECT_EQ(held.back(), (Vector2{80, 1500}));
  EXPECT_EQ(ups, 1) << "the pad was not pressed";
}

TEST_F(FightCommandsTest, APushDragsTheSameWayEveryFrameForItsTime) {
  ASSERT_EQ(Run("push Canvas/Pad -3 4 0.5\n"), 0);
  EXPECT_THAT(lines, ElementsAre("ok push Canvas/Pad -3 4 0.5"));
  ASSERT_EQ(drags.size(), 15u) << "every frame of the push reports a drag, the first too";
  for (Vector2 d : drags) {
    // Each step is 12 long in the direction (-3, 4), which has length 5: -3 / 5 * 12 = -7.2 and 4
    // / 5 * 12 = 9.6.
    EXPECT_NEAR(d.x, -7.2f, 1e-3);
    EXPECT_NEAR(d.y, 9.6f, 1e-3);
  }
  EXPECT_EQ(ups, 1);
  // One more than the drags, since the finger is already down in the press frame but has not
  // moved.
  EXPECT_EQ(held.size(), 16u);
}

TEST_F(FightCommandsTest, ValuesAreReadAndAwaitedByName) {
  // The losses make hp 90, 80 and 70 after 30, 60 and 90 updates. As 80 is not below 80, the first
  // wait ends on the third loss, just inside its limit of 3. The comparison is by number, so an hp
  // of 40 equals 40.0.
  const int code =
      Run("value Target hp\n"
          "value Target x\n"
          "value @hp=40 y\n"
          "expect-value Target hp < 80 3\n"
          "expect-value Target hp <= 80\n"
          "expect-value \"@hp=40\" hp = 40.0\n"
          "expect-value Target x != -1.5\n");
  EXPECT_EQ(code, 0) << lines.back();
  EXPECT_THAT(
      lines,
      ElementsAre("ok value Target hp 100", "ok value Target x 1.50", "ok value @hp=40 y 0.00",
                  "ok expect-value Target hp < 80", "ok expect-value Target hp <= 80",
                  "ok expect-value @hp=40 hp = 40.0", "ok expect-value Target x != -1.5"));
  EXPECT_NEAR(Time::time(), 3, 0.05) << "the wait ends as soon as hp passes below 80";
}

TEST_F(FightCommandsTest, BadValueCommandsSayWhy) {
  struct Case {
    const char* script;
    int code;
    const char* line;
  };
  // Code 1 is for a well-formed command that fails, 2 for one with missing or unusable arguments,
  // which is answered with its usage. The first case waits only 0.5 seconds, too short for the
  // first loss, so hp is still 100.
  for (Case c : {
           Case{"expect-value Target hp = 0 0.5\n", 1,
                "fail line 1: expect-value Target hp = 0 0.5: hp is 100"},
           Case{"value Target mana\n", 1,
                "fail line 1: value Target mana: Target has no value mana"},
           Case{"value @hp=7 hp\n", 1, "fail line 1: value @hp=7 hp: no object at @hp=7"},
           Case{"expect-value Target Name < Bob\n", 1,
                "fail line 1: expect-value Target Name < Bob: Name is (no value)"},
           Case{"expect-value Target hp ~ 1\n", 2,
                "fail line 1: expect-value Target hp ~ 1: usage: expect-value PATH NAME OP VALUE "
                "[TIMEOUT]"},
           Case{"push Canvas/Pad 0 0 1\n", 2,
                "fail line 1: push Canvas/Pad 0 0 1: usage: push PATH DX DY SECONDS"},
           Case{"hold Canvas/Pad\n", 2, "fail line 1: hold Canvas/Pad: usage: hold PATH SECONDS"},
           Case{"hold-at 1 2 -1\n", 2, "fail line 1: hold-at 1 2 -1: usage: hold-at X Y SECONDS"},
       }) {
    EXPECT_EQ(Run(c.script), c.code) << c.script;
    ASSERT_FALSE(lines.empty()) << c.script;
    EXPECT_EQ(lines.back(), c.line);
  }
}

}  // namespace
}  // namespace pa
