// The start-up controllers on their failure paths: what the player sees and how a tap or a
// second try gets them going again.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_fixture.h"
#include "game/app/create_scene.h"
#include "game/app/scene_manager.h"
#include "game/app/setting_manager.h"
#include "game/app/title_scene.h"
#include "game/records/player_data.h"
#include "game/ui/dialog.h"
#include "game/ui/touch_event_sender.h"
#include "platform/access/cloud_object_access.h"

namespace {

// The overlay fixture with a signed-in user, a version record that matches the running build, and
// scenes that only count their builds. No player record exists, so a test that needs a character
// adds one itself.
class SceneFlowTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    // Each lambda owns a copy of the scene's name as its key in builds, so arriving in a scene can
    // be counted without laying out the real one.
    for (const char* name : {"create", "setting"})
      pa::Scenes::Register(name, [this, name = std::string(name)](pa::Scene) { ++builds[name]; });
    cloud.SetUser("2026010112");
    auto version = pa::CloudObject::WithoutData("version", "v1");
    pa::CloudObjectAccess::SetField(*version, "android", std::string(pa::Application::version()));
    cloud.classes["version"] = {version};
  }
  void StepSeconds(double s) { runtime.StepSeconds(s); }

  std::map<std::string, int> builds;
};

// The title's objects, inactive until wired so Awake sees them.
struct Title {
  pa::GameObject* root;
  TitleScene* scene;
  pa::Text* text;
  pa::Image* screen;
  pa::GameObject* error;
};

// Builds the least a title scene needs. The root stays inactive until the references are set;
// activating it last is what lets Awake find them.
Title MakeTitle() {
  Title t{};
  t.root = pa::GameObject::CreateUI("Canvas");
  t.root->SetActive(false);
  t.root->AddComponent<pa::Canvas>();
  t.text = pa::GameObject::CreateUI("InputText", t.root->transform())->AddComponent<pa::Text>();
  pa::GameObject* screen = pa::GameObject::CreateUI("Screen", t.root->transform());
  // Stretched over the whole canvas, so that a tap anywhere on the screen lands on it.
  static_cast<pa::RectTransform*>(screen->transform())->Stretch();
  t.screen = screen->AddComponent<pa::Image>();
  t.error = pa::GameObject::CreateUI("Error", t.root->transform());
  t.error->SetActive(false);
  t.scene = t.root->AddComponent<TitleScene>();
  t.scene->inputText = t.text;
  t.scene->screen = t.screen;
  t.scene->errorObj = t.error;
  t.root->SetActive(true);
  return t;
}

// Press and release go in before one step, so both are handled in the same frame. The pointer
// number differs from the one TapBlocker() uses.
void Tap(pa::Runtime& runtime) {
  runtime.input().PointerDown(2, {450, 800});
  runtime.input().PointerUp(2, {450, 800});
  runtime.Step();
}

TEST_F(SceneFlowTest, TitleSaysSoWhenTheVersionRecordCannotBeReadAndATapRetries) {
  Title title = MakeTitle();
  // Only queries for the version record fail; sign-in and other queries answer as usual.
  cloud.FailClass(Op::Find, "version");
  Tap(runtime);
  runtime.StepFrames(10);
  EXPECT_EQ(app->loginState, LoginState::LoadVersionDataWait);
  EXPECT_EQ(title.text->text(), "通信に失敗しました\nタップで再試行");
  // The failed query was counted too, so the retry is measured as a difference from here.
  const int findsBefore = cloud.calls[Op::Find];
  cloud.failWhen.clear();
  Tap(runtime);
  runtime.StepFrames(5);
  EXPECT_EQ(cloud.calls[Op::Find], findsBefore + 1) << "the version record again";
  EXPECT_TRUE(title.scene->login);
  EXPECT_EQ(title.text->text(), "Success");
  // The title does not leave at once after signing in; this steps past that delay and the change
  // of scene.
  StepSeconds(1.5);
  runtime.StepFrames(3);
  EXPECT_EQ(builds["create"], 1) << "a signed-in account without a character";
}

TEST_F(SceneFlowTest, TitleTellsABackendFailureFromAMissingCharacter) {
  Title title = MakeTitle();
  // Starts as if already signed in: the title carries on from this state by itself, without a tap.
  app->loginState = LoginState::LoginSuccess;
  cloud.FailClass(Op::Find, "player");
  runtime.StepFrames(5);
  ASSERT_TRUE(title.scene->login);
  StepSeconds(1.5);
  runtime.StepFrames(3);
  EXPECT_EQ(builds["create"], 0) << "a failed query must not send the player to creation";
  EXPECT_TRUE(load->ShowingError());
  EXPECT_TRUE(TextShown());
  EXPECT_EQ(text->text(), "通信に失敗しました\nタップで再試行");

  // The query now succeeds and finds no character. That answer, unlike the failure before it, does
  // lead to creation.
  cloud.failWhen.clear();
  TapBlocker();
  runtime.StepFrames(3);
  EXPECT_EQ(builds["create"], 1);
}

// The name entry with its message line, wired and in.
struct Create {
  CreateScene* scene;
  pa::InputField* field;
  pa::Text* message;
};

// Wired in the same order as the title: components on an inactive root, then the references, then
// activation.
Create MakeCreate() {
  pa::GameObject* root = pa::GameObject::CreateUI("Canvas");
  root->SetActive(false);
  root->AddComponent<pa::Canvas>();
  pa::GameObject* fieldObject = pa::GameObject::CreateUI("NameField", root->transform());
  fieldObject->AddComponent<pa::Image>();
  Create c{root->AddComponent<CreateScene>(), fieldObject->AddComponent<pa::InputField>(),
           pa::GameObject::CreateUI("Message", root->transform())->AddComponent<pa::Text>()};
  c.scene->inputField = c.field;
  c.scene->messageText = c.message;
  root->SetActive(true);
  return c;
}

TEST_F(SceneFlowTest, APrivacyPolicyNoBrowserCouldOpenIsShownAsAnAddress) {
  struct Case {
    const char* what;
    std::optional<bool> opened;  // what the system's opener answers; none: no opener at all
    bool told;
  };
  const Case cases[] = {
      {"a headless run", std::nullopt, true},
      {"a desktop without a browser", false, true},
      {"a browser took it", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Title title = MakeTitle();
    pa::GameObject* box = pa::GameObject::CreateUI("Dialog", title.root->transform());
    // Hidden at first, so that its active flag afterwards tells whether the scene opened it.
    box->SetActive(false);
    auto* dialog = box->AddComponent<Dialog>();
    dialog->message =
        pa::GameObject::CreateUI("Message", box->transform())->AddComponent<pa::Text>();
    title.scene->dialog = dialog;
    std::vector<std::string> asked;
    // Without an answer to give, no opener is installed, which is the headless case; an opener
    // that returns false is the desktop without a browser.
    if (c.opened)
      runtime.SetUrlOpener([&asked, opened = *c.opened](std::string_view url) {
        // The view need not outlast the call, so the address is copied.
        asked.emplace_back(url);
        return opened;
      });
    title.scene->Privacy();
    EXPECT_EQ(asked.size(), c.opened ? 1u : 0u);
    EXPECT_EQ(box->activeSelf(), c.told);
    if (c.told) {
      const std::string& said = dialog->message->text();
      // The text is followed by a line with the address itself, so the player can type it in
      // elsewhere.
      EXPECT_TRUE(said.starts_with(std::string(TitleScene::NO_BROWSER_TEXT) + "\nhttp")) << said;
    }
    // The opener holds a reference to this round's list and has to go before the list does.
    runtime.SetUrlOpener(nullptr);
    // The step lets the old title go before the next round builds another on the same runtime.
    pa::Object::Destroy(title.root);
    runtime.Step();
  }
}

TEST_F(SceneFlowTest, AFailedCreationUncoversSaysSoAndTheNextNameTriesAgain) {
  auto [create, field, message] = MakeCreate();
  StepSeconds(1.2);

  // Raises the field's end-of-edit event directly, with no focus or typing involved.
  field->onEndEdit.Invoke("");
  EXPECT_FALSE(create->creating) << "an empty name is ignored";

  cloud.FailClass(Op::Save, "player");
  field->onEndEdit.Invoke("Hero");
  // Set within the event itself, before any frame, which is what makes the second name arrive too
  // late.
  EXPECT_TRUE(create->creating);
  field->onEndEdit.Invoke("Other");  // ignored while creating
  StepSeconds(1.5);
  runtime.StepFrames(20);
  EXPECT_FALSE(create->creating);
  // The cover has to lift again, or the message and the field would stay hidden beneath it.
  EXPECT_FALSE(load->loading);
  EXPECT_EQ(message->text(), "キャラクターを作成できませんでした\nもう一度お試しください");
  EXPECT_EQ(builds["setting"], 0);
  EXPECT_TRUE(cloud.Objects("player").empty());

  cloud.failWhen.clear();
  field->onEndEdit.Invoke("Hero");
  StepSeconds(1.5);
  runtime.StepFrames(20);
  EXPECT_EQ(builds["setting"], 1);
  // One record, named by the second attempt: neither the failed save nor the ignored name left
  // anything behind.
  ASSERT_EQ(cloud.Objects("player").size(), 1u);
  EXPECT_EQ(cloud.Objects("player")[0]->GetString("playerName"), "Hero");
}

TEST_F(SceneFlowTest, ACreationStoredThoughItsAnswerWasLostGoesOnToTheMenu) {
  auto [create, field, message] = MakeCreate();
  StepSeconds(1.2);
  // The backend stores the player record but its answer never arrives, so to the game the save
  // looks failed.
  cloud.lostAnswers = {"player"};
  field->onEndEdit.Invoke("Hero");
  // The message goes with the create scene: it is read only while it lives.
  pa::Handle<pa::Text> shown(message);
  // Collected over every frame, as a failure message shown briefly and then replaced would be
  // missed by a look at the end.
  bool toldFailed = false;
  // Ends when the handle comes back empty, meaning the create scene is gone, or after 200 frames
  // if it never goes.
  for (int frame = 0; frame < 200 && shown.get(); ++frame) {
    runtime.Step();
    if (pa::Text* t = shown.get())
      toldFailed |= t->text() == "キャラクターを作成できませんでした\nもう一度お試しください";
  }
  EXPECT_EQ(builds["setting"], 1) << "a second character would be refused; the first is there";
  EXPECT_FALSE(toldFailed);
  ASSERT_EQ(cloud.Objects("player").size(), 1u);
  EXPECT_EQ(cloud.Objects("player")[0]->GetString("playerName"), "Hero");
}

TEST_F(SceneFlowTest, MenuSceneWaitsOnTheCoverForThePlayerRecordAndATapRetries) {
  // Covers the screen first, as it would be on arrival from another scene, and waits for the fade
  // to finish.
  load->SetLoading(true);
  StepSeconds(1.5);
  app->loginState = LoginState::LoadVersionData;
  // A sign-in made just now, so that its age gives no cause for a reset.
  app->loginTime = pa::Time::realtimeSinceStartup();
  cloud.FailClass(Op::Find, "player");
  pa::GameObject::Create("SettingManager")->AddComponent<SettingManager>();
  runtime.StepFrames(5);
  EXPECT_TRUE(load->ShowingError());
  EXPECT_TRUE(load->loading) << "still covered";

  // A character now exists and the backend answers again.
  cloud.failWhen.clear();
  auto item = pa::CloudObject::WithoutData("item", "i");
  pa::CloudObjectAccess::SetField(*item, "item_id", std::int64_t{0});
  cloud.classes["item"] = {item};
  auto player = pa::CloudObject::WithoutData("player", "p");
  // The signed-in user's name, which ties this record to the player asking for it.
  pa::CloudObjectAccess::SetField(*player, "userName", std::string("2026010112"));
  pa::CloudObjectAccess::SetField(*player, "playerName", std::string("Hero"));
  pa::CloudObjectAccess::SetField(*player, "level", std::int64_t{3});
  // Seven slots, item0 to item6, each pointing at the one item stored above, so every reference
  // can be resolved.
  for (int i = 0; i < 7; ++i)
    pa::CloudObjectAccess::SetField(*player, "item" + std::to_string(i),
                                    pa::CloudObject::WithoutData("item", "i"));
  cloud.classes["player"] = {player};
  // The tap on the error repeats the player request; nothing else in the scene is started again.
  TapBlocker();
  runtime.StepFrames(5);
  EXPECT_EQ(app->loginState, LoginState::LoadPlayerData);
  EXPECT_TRUE(app->bGetPlayerData);
  EXPECT_FALSE(load->loading);
  ASSERT_TRUE(app->PlayerData);
  // The level comes from the stored record, so the data was really read and not only flagged as
  // read.
  EXPECT_EQ(app->PlayerData->level, 3);
}

}  // namespace
