// The name plate and the two logs as the player sees them on a 450 x 800 phone: a fight's
// ground under the main camera, a screen-space layer with the managers, the real templates.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/art/art_catalogue.h"
#include "content/battle/register_battle.h"
#include "content/menus/build_menus.h"
#include "engine/draw_list.h"
#include "engine/runtime.h"
#include "game/battle/game_manager.h"
#include "game/battle/objects/object_base.h"
#include "game/battle/view/name_plate.h"
#include "game/battle/view/name_plate_manager.h"
#include "game/battle/view/screen_log.h"
#include "game/battle/view/screen_log_manager.h"
#include "game/ui/dialog.h"
#include "game/ui/touch_event_sender.h"
#include "phone_screen.h"
#include "platform/engine.h"

namespace pa::content::battle {
namespace {

// Checks the floating logs, the name plates and the connection notice on a phone-sized screen
// without a window. The fixture starts the runtime, lays the ground under the camera and puts both
// managers on one canvas; a test then adds its pieces, steps the runtime and looks at the live
// objects or at the draw list built from them. Stepping comes before looking, since frames move
// and fade the logs. Body adds nothing to ObjectBase and only gives a name plate something with a
// level and a name to show.
class Body : public ObjectBase {};

class BattleUiTemplates : public ::testing::Test {
 protected:
  // StartPhoneScreen comes first because it also registers the art that LoadSprite needs further
  // down.
  void SetUp() override {
    runtime = StartPhoneScreen();
    RegisterBattleContent();
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    // Half the visible height: the screen shows 16 units from top to bottom and 16 * 450 / 800 = 9
    // across, so one unit is 50 pixels.
    cam->AddComponent<Camera>()->SetOrthographicSize(8);
    cam->transform()->SetPosition({0, 0, -10});
    const SpriteRef ground = Resources::LoadSprite(art::paths::kGround);
    // A fatal failure here makes GoogleTest skip the test body; it also keeps the next line from
    // using a missing sprite.
    ASSERT_TRUE(ground);
    const Vector2 tile = ground->worldSize();
    // Stepping by the sprite's own size lays the pieces edge to edge, starting outside the visible
    // -4.5 and -8.
    for (float x = -5; x <= 5; x += tile.x)
      for (float y = -9; y <= 9; y += tile.y) {
        GameObject* piece = GameObject::Create("Ground");
        piece->transform()->SetPosition({x, y, 0});
        piece->AddComponent<SpriteRenderer>()->SetSprite(ground);
      }
    GameObject* layer = MakeScreenCanvas();
    plates = layer->AddComponent<NamePlateManager>();
    logs = layer->AddComponent<ScreenLogManager>();
    runtime->Step();
  }

  Body* MakeBody(int level, std::string name, Vector3 at) {
    GameObject* o = GameObject::Create(name);
    o->transform()->SetPosition(at);
    o->AddComponent<BoxCollider2D>()->SetSize({0.8f, 1.2f});
    auto* body = o->AddComponent<Body>();
    body->Status()->level = level;
    // The name is moved only here, after the object has been created with it.
    body->Status()->Name = std::move(name);
    return body;
  }
  // Finds the first text that matches exactly, or null. The result points into `list`, so it is
  // good only while that list lives unchanged.
  static const UiView* Drawn(const DrawList& list, const std::string& text) {
    for (const UiView& v : list.ui)
      if (v.kind == UiView::Kind::Text && v.text == text) return &v;
    return nullptr;
  }
  // Brightness as the eye weighs it; the weights add up to 1, so white gives 1 and black 0.
  static float Luma(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

  std::unique_ptr<Runtime> runtime;
  NamePlateManager* plates = nullptr;
  ScreenLogManager* logs = nullptr;
};

TEST_F(BattleUiTemplates, LogsRiseFadeAndEndThemselves) {
  struct Case {
    const char* kind;
    bool battle;
  };
  // Both kinds share one scene, so the first log must be gone before the second is added: the
  // check for exactly one log relies on it.
  for (Case c : {Case{"battle log", true}, Case{"message log", false}}) {
    if (c.battle)
      logs->AddBattleLog({0, 0, 0}, "27");
    else
      logs->AddMessageLog({0, 0, 0}, "EXP+30");
    std::vector<ScreenLog*> shown = Object::FindObjectsOfType<ScreenLog>();
    ASSERT_EQ(shown.size(), 1u) << c.kind;
    // The handle turns false once the log is destroyed, which is how the loop notices the end.
    // `label` is a plain pointer and may be used only while the handle holds.
    Handle<GameObject> log = shown[0]->gameObject();
    auto* label = static_cast<RectTransform*>(log->transform()->Find("Text"));
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(log->GetComponentInChildren<Text>()->text(), c.battle ? "27" : "EXP+30")
        << "the first text below the log is the one shown";
    float lastY = label->screenRect().center().y;
    float lastAlpha = 1;
    bool faded = false;
    int frames = 0;
    // The cap of 300 frames is the 10 s of the message below, at 30 frames a second; it ends the
    // loop if the log never goes away.
    while (log && frames < 300) {
      runtime->Step();
      ++frames;
      // The step may have destroyed the log, and `label` with it, so this is asked again before
      // either is read.
      if (!log) break;
      const float y = label->screenRect().center().y;
      const float alpha = log->GetComponent<CanvasGroup>()->alpha();
      // Equal values pass, so a log may rest or stay solid for a while, but it may not sink or
      // brighten again.
      EXPECT_GE(y, lastY) << c.kind << " frame " << frames;
      EXPECT_LE(alpha, lastAlpha) << c.kind << " frame " << frames;
      // Stays true once set, so a log that vanishes while still mostly solid fails the check after
      // the loop.
      faded = faded || alpha < 0.5f;
      lastY = y;
      lastAlpha = alpha;
    }
    EXPECT_FALSE(log) << c.kind << " is still there after 10 s";
    EXPECT_TRUE(faded) << c.kind;
    EXPECT_GT(frames, 15) << c.kind << " must stay long enough to be read";
  }
}

TEST_F(BattleUiTemplates, PlatesAndNumbersAreOutlinedAndBigEnoughToRead) {
  plates->AddNamePlate(MakeBody(12, "Hero", {0, -2, 0}));
  plates->AddNamePlate(MakeBody(7, "ゆうしゃ", {-2, 2, 0}));
  logs->AddBattleLog({-1.5f, 2.6f, 0}, "42");
  logs->AddMessageLog({0, -1.2f, 0}, "EXP+120");
  // Few enough frames that both logs are still there: the test above wants them to last more than
  // 15.
  runtime->StepFrames(4);
  DrawList list;
  BuildDrawList(list);
  for (const char* text : {"Lv.12 Hero", "Lv.7 ゆうしゃ", "42", "EXP+120"}) {
    const UiView* v = Drawn(list, text);
    ASSERT_NE(v, nullptr) << text;
    // About 11 pixels is the smallest text that still reads on a phone.
    EXPECT_GE(v->fontPixels, 13) << text;
    EXPECT_GT(v->outlineColor.a, 0.5f) << text << " reads over any ground only when ringed";
    EXPECT_GE(v->outlinePixels, 0.9f) << text;
    // The difference is signed: the text must be the lighter of the two, so dark letters in a
    // light ring fail.
    EXPECT_GT(Luma(v->color) - Luma(v->outlineColor), 0.4f) << text;
    EXPECT_GE(v->screenRect.xMin(), 0) << text;
    EXPECT_LE(v->screenRect.xMax(), 450) << text;
  }
  SavePicture(*runtime, "battle_ui");
}

TEST_F(BattleUiTemplates, AConnectionNoticeHasOneButtonThatSaysWhereItLeads) {
  // The fixture's layer is named "Canvas" as well; in the paths below only the Dialog under it
  // tells the two apart.
  GameObject* canvas = MakeScreenCanvas();
  Dialog* notice = menus::BuildNotice(canvas->transform(), "メニューに戻る");
  // Keeps every answer, so the comparison at the end catches a second call as well as a wrong
  // value. The callback holds it by reference.
  std::vector<bool> answers;
  notice->Open(GameManager::CONNECTION_LOST_TEXT, [&](bool a) { answers.push_back(a); });
  runtime->Step();
  SavePicture(*runtime, "connection_notice");
  ASSERT_NE(GameObject::Find("Canvas/Dialog/Panel/Ok"), nullptr);
  EXPECT_EQ(GameObject::Find("Canvas/Dialog/Panel/No"), nullptr);
  EXPECT_EQ(GameObject::Find("Canvas/Dialog/Panel/Yes"), nullptr);
  EXPECT_EQ(GameObject::Find("Canvas/Dialog/Panel/Ok")->GetComponentInChildren<Text>()->text(),
            "メニューに戻る");
  auto* sender = Lattice::Input::InputExtensions::OnTouchEvent(notice->button1.get());
  ASSERT_NE(sender, nullptr);
  PointerEventData tap;
  // Fires the button's click event directly, without a pointer position, so this covers what the
  // button does and not whether a finger would hit it.
  sender->clickEvent.Invoke(Lattice::Input::TouchEventArgs(tap));
  EXPECT_EQ(answers, std::vector<bool>{true});
  // The answer hides the notice but leaves its object in place, so it can still be asked here.
  EXPECT_FALSE(notice->gameObject()->activeSelf());
}

}  // namespace
}  // namespace pa::content::battle
