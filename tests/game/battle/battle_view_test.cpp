/*
 * Checks the battle's presentation by stepping a headless runtime and comparing positions, texts
 * and light values with numbers worked out by hand. World positions go through the main camera to
 * screen points, and the plates and logs are expected at those points. Two kinds of behaviour are
 * told apart: plates and the camera are updated every frame, while a log keeps the place and text
 * it was created with. Both managers sit on one canvas object, so their plates and logs are
 * children of the same transform.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "game/battle/objects/object_base.h"
#include "game/battle/view/camera_follow_target.h"
#include "game/battle/view/camera_manager.h"
#include "game/battle/view/light_update.h"
#include "game/battle/view/name_plate.h"
#include "game/battle/view/name_plate_manager.h"
#include "game/battle/view/screen_log.h"
#include "game/battle/view/screen_log_manager.h"
#include "platform/engine.h"

namespace {

// Adds nothing to ObjectBase; it gives the tests a plain object with a status to hang plates on.
class Body : public ObjectBase {};

// A game scene's presentation on a 450 x 800 phone screen: the main camera, a screen-space
// layer holding the two managers, and small stand-ins for the plate and log templates.
class BattleViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime =
        std::make_unique<pa::Runtime>(pa::RuntimeOptions{}, pa::MakeHeadlessPresenter({450, 800}));
    pa::Resources::RegisterUITemplate(NamePlateManager::NAME_PLATE, [](pa::GameObject& root) {
      pa::GameObject::CreateUI("Back", root.transform())->AddComponent<pa::Image>();
      pa::GameObject::CreateUI("Name", root.transform())->AddComponent<pa::Text>();
      root.AddComponent<NamePlate>();
    });
    // The resource path doubles as the tag of the log's root, which lets a test tell battle logs
    // from message logs.
    for (const char* path : {ScreenLogManager::BATTLE_LOG, ScreenLogManager::MESSAGE_LOG})
      pa::Resources::RegisterUITemplate(path, [path](pa::GameObject& root) {
        root.SetTag(path);
        pa::GameObject::CreateUI("Text", root.transform())->AddComponent<pa::Text>();
        root.AddComponent<ScreenLog>();
      });
    cameraObject = pa::GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    camera = cameraObject->AddComponent<pa::Camera>();
    camera->SetOrthographicSize(8);
    cameraObject->transform()->SetPosition({0, 0, -10});
    pa::GameObject* layer = pa::GameObject::CreateUI("Canvas");
    layer->AddComponent<pa::Canvas>();
    plates = layer->AddComponent<NamePlateManager>();
    logs = layer->AddComponent<ScreenLogManager>();
    runtime->Step();  // the canvas takes the screen's size in its first frame
  }

  // Level and name are set before the body is returned, since a plate reads them once, when it is
  // added.
  Body* MakeBody(int level, std::string name, pa::Vector3 at) {
    auto* body = pa::GameObject::Create("Player")->AddComponent<Body>();
    body->Status()->level = level;
    body->Status()->Name = std::move(name);
    body->transform()->SetPosition(at);
    return body;
  }
  static std::vector<NamePlate*> Plates() { return pa::Object::FindObjectsOfType<NamePlate>(); }
  static std::string TextOf(pa::Component* c) {
    return c->GetComponentInChildren<pa::Text>()->text();
  }

  std::unique_ptr<pa::Runtime> runtime;
  pa::GameObject* cameraObject = nullptr;
  pa::Camera* camera = nullptr;
  NamePlateManager* plates = nullptr;
  ScreenLogManager* logs = nullptr;
};

TEST_F(BattleViewTest, TheCameraCoversFortyPercentOfTheWayEachFrameAndIsPulledToItsDepth) {
  auto* manager = cameraObject->AddComponent<CameraManager>();
  cameraObject->transform()->SetPosition({-10, 0, 0});
  pa::GameObject* target = pa::GameObject::Create("Target");
  // The depth 3 is there to be ignored: the camera's z heads for -10 and not for the target.
  target->transform()->SetPosition({0, 0, 3});  // the target's own depth does not matter
  manager->Target(target);
  EXPECT_EQ(manager->Target(), target);
  ASSERT_TRUE(manager->m_FollowTarget);
  EXPECT_EQ(manager->m_FollowTarget->Target(), target);

  // Each frame covers 0.4 of what remains. In x: -10 + 0.4 x 10 = -6, then -6 + 0.4 x 6 = -3.6. In
  // z, towards -10: 0 - 4 = -4, then -4 - 2.4 = -6.4.
  runtime->Step();
  pa::Vector3 p = cameraObject->transform()->position();
  EXPECT_NEAR(p.x, -6, 1e-4);
  EXPECT_NEAR(p.z, -4, 1e-4);
  runtime->Step();
  p = cameraObject->transform()->position();
  EXPECT_NEAR(p.x, -3.6, 1e-4) << "2.4 units in the second frame";
  EXPECT_NEAR(p.z, -6.4, 1e-4);

  pa::Object::Destroy(target);
  // The target still counts in the first of these frames, as destruction comes at its end. That
  // gives one more move, from -3.6 to -2.16, and none in the other two.
  runtime->StepFrames(3);
  EXPECT_NEAR(cameraObject->transform()->position().x, -3.6 + 3.6 * 0.4, 1e-4)
      << "the camera stops where it was once its target is gone";
}

TEST_F(BattleViewTest, WithoutATargetTheCameraStaysWhereTheSceneSetIt) {
  cameraObject->AddComponent<CameraManager>();
  cameraObject->transform()->SetPosition({2, 3, -10});
  runtime->StepFrames(5);
  EXPECT_EQ(cameraObject->transform()->position(), (pa::Vector3{2, 3, -10}));
}

TEST_F(BattleViewTest, TheLightRangeSwingsBetweenSixAndTenOnGameTime) {
  pa::GameObject* lamp = pa::GameObject::Create("Light");
  pa::Light* light = lamp->AddComponent<pa::Light>();
  lamp->AddComponent<LightUpdate>();
  struct Case {
    float time;
    float range;
  };
  // The expected values follow a straight up-and-down line, 6 + 4 x the distance from the nearest
  // even second: 0.1 s gives 6.4, 0.5 s gives 8, 1 s gives the peak of 10, and 1.5 s is back at 8.
  for (Case c : {Case{0.1f, 6.4f}, Case{0.5f, 8}, Case{1, 10}, Case{1.5f, 8}, Case{2, 6}}) {
    // Times add up in frames, so a sum may land a hair below its target. The small margin keeps
    // rounding from costing an extra frame, which would shift the range by more than the
    // tolerance.
    while (pa::Time::time() < c.time - 1e-4f)
      runtime->Step();
    EXPECT_NEAR(light->range(), c.range, 1e-3) << "at game time " << pa::Time::time();
  }
}

TEST_F(BattleViewTest, AtGameTimeZeroTheLightRangeIsSix) {
  // SetUp has already used up the frame at time zero, so a fresh runtime is needed. The old one is
  // destroyed first, so that two never exist at once; the fixture's object pointers go with it and
  // must not be used here.
  runtime = nullptr;
  runtime = std::make_unique<pa::Runtime>();
  pa::GameObject* lamp = pa::GameObject::Create("Light");
  pa::Light* light = lamp->AddComponent<pa::Light>();
  lamp->AddComponent<LightUpdate>();
  runtime->Step();
  ASSERT_EQ(pa::Time::time(), 0);
  EXPECT_NEAR(light->range(), 6, 1e-6);
}

TEST_F(BattleViewTest, APlateReadsLevelAndNameAsTheyWereWhenItWasMade) {
  struct Case {
    int level;
    const char* name;
    const char* text;
  };
  for (Case c : {Case{3, "Knight", "Lv.3 Knight"}, Case{3, "", "Lv.3 "},
                 Case{12, "Hero", "Lv.12 Hero"}, Case{1000, "ゆうしゃ", "Lv.1000 ゆうしゃ"}}) {
    Body* body = MakeBody(c.level, c.name, {0, 0, 0});
    plates->AddNamePlate(body);
    // Plates of earlier cases are still there, so this relies on the newest one being last in the
    // list.
    NamePlate* plate = Plates().back();
    EXPECT_EQ(plate->transform()->parent(), plates->transform());
    EXPECT_EQ(plate->m_Target.get(), body);
    EXPECT_EQ(TextOf(plate), c.text);
    // Changes both values after the plate exists; a plate that read them again would show the new
    // name in the next frame.
    body->Status()->level += 1;
    body->Status()->Name = "Renamed";
    runtime->Step();
    EXPECT_EQ(TextOf(plate), c.text) << "the text is written once";
  }
}

TEST_F(BattleViewTest, APlateStandsSixtyDesignPixelsAboveItsAnchor) {
  // 800 pixels high: 60 x 800 / 1600 = 30 pixels.
  Body* bare = MakeBody(1, "Bare", {1, -2, 0});
  Body* tall = MakeBody(1, "Tall", {-1, 1, 0});
  pa::GameObject* shape = pa::GameObject::Create("Body", tall->transform());
  // The collider is 1.4 high, so the anchor rises by 0.7. It sits on a child, which means that
  // looking at the character's own object alone would not find it.
  shape->AddComponent<pa::BoxCollider2D>()->SetSize({0.6f, 1.4f});  // on a child
  plates->AddNamePlate(bare);
  plates->AddNamePlate(tall);
  // The camera moves after the plates were added, so the right place can only come from the update
  // in the step below.
  cameraObject->transform()->SetPosition({0.5f, 0.5f, -10});
  runtime->Step();
  const std::vector<NamePlate*> shown = Plates();
  ASSERT_EQ(shown.size(), 2u);
  const pa::Vector3 bareAt = camera->WorldToScreenPoint({1, -2, 0});
  // The collider's top: the body's y of 1 plus half of 1.4. The bare body has no collider and is
  // anchored at its own position.
  const pa::Vector3 tallAt = camera->WorldToScreenPoint({-1, 1 + 0.7f, 0});
  EXPECT_NEAR(shown[0]->transform()->position().x, bareAt.x, 1e-3);
  EXPECT_NEAR(shown[0]->transform()->position().y, bareAt.y + 30, 1e-3);
  EXPECT_NEAR(shown[1]->transform()->position().x, tallAt.x, 1e-3);
  EXPECT_NEAR(shown[1]->transform()->position().y, tallAt.y + 30, 1e-3)
      << "half the collider's height higher";

  tall->transform()->SetPosition({-1, 2, 0});  // the plate follows its character
  runtime->Step();
  EXPECT_NEAR(shown[1]->transform()->position().y, camera->WorldToScreenPoint({-1, 2.7f, 0}).y + 30,
              1e-3);
}

TEST_F(BattleViewTest, APlateGoesAwayTheFrameAfterItsCharacter) {
  Body* body = MakeBody(5, "Gone", {0, 0, 0});
  plates->AddNamePlate(body);
  runtime->Step();
  ASSERT_EQ(Plates().size(), 1u);
  pa::Object::Destroy(body->gameObject());
  // One frame for the body's destruction to take effect, one for the plate to notice that its
  // target is gone and remove itself.
  runtime->StepFrames(2);
  EXPECT_TRUE(Plates().empty());
  EXPECT_EQ(plates->transform()->childCount(), 0);
}

TEST_F(BattleViewTest, TenHitsInOneFrameShowTenLogsEachWhereItsHitWas) {
  // Places the hits half a unit apart, from x = -2 to x = 2.5, and numbers them 10 to 19, so a
  // mixed-up position or text shows.
  for (int i = 0; i < 10; ++i)
    logs->AddBattleLog({i * 0.5f - 2, 1, 0}, std::to_string(10 + i));
  logs->AddMessageLog({0, -1, 0}, "EXP+30");
  // Searched without a step in between: logs exist, with place and text, as soon as they are
  // added. The checks rely on the list being in order of creation.
  const std::vector<ScreenLog*> shown = pa::Object::FindObjectsOfType<ScreenLog>();
  ASSERT_EQ(shown.size(), 11u);
  for (int i = 0; i < 10; ++i) {
    const pa::Vector3 at = camera->WorldToScreenPoint({i * 0.5f - 2, 1, 0});
    EXPECT_TRUE(shown[i]->gameObject()->CompareTag(ScreenLogManager::BATTLE_LOG));
    EXPECT_EQ(shown[i]->transform()->parent(), logs->transform());
    EXPECT_NEAR(shown[i]->transform()->position().x, at.x, 1e-3);
    EXPECT_NEAR(shown[i]->transform()->position().y, at.y, 1e-3);
    EXPECT_EQ(TextOf(shown[i]), std::to_string(10 + i));
  }
  EXPECT_TRUE(shown[10]->gameObject()->CompareTag(ScreenLogManager::MESSAGE_LOG));
  EXPECT_EQ(TextOf(shown[10]), "EXP+30");

  // A log stays where it was put; its animation's "Destroy" is what ends it.
  cameraObject->transform()->SetPosition({3, 3, -10});
  const pa::Vector3 before = shown[0]->transform()->position();
  runtime->Step();
  EXPECT_EQ(shown[0]->transform()->position(), before);
  // The true result means that some component on the log took the message. The object itself goes
  // during the next step, which leaves 10 of the 11.
  EXPECT_TRUE(shown[0]->gameObject()->SendMessage("Destroy"));
  runtime->Step();
  EXPECT_EQ(pa::Object::FindObjectsOfType<ScreenLog>().size(), 10u);
}

TEST_F(BattleViewTest, MissingTemplatesShowNothingAndBreakNothing) {
  // A default-made template holds nothing to instantiate.
  plates->namePlate = pa::Template();  // as when the resource is not there
  logs->battleLog = pa::Template();
  logs->AddBattleLog({0, 0, 0}, "1");
  plates->AddNamePlate(MakeBody(1, "A", {0, 0, 0}));
  runtime->Step();
  // Covers the log as well as the plate, because both managers put their children under this same
  // canvas.
  EXPECT_EQ(plates->transform()->childCount(), 0);
}

}  // namespace
