// The menu scene played through the engine's own pointer routing: tabs, the buff for a
// rewarded video on the simulated networks, and the Battle button with the way back.

#include "game/battle/game_manager.h"
#include "game/menus/top_menu.h"
#include "menu_scene_fixture.h"

namespace pa::content::menus {
namespace {

using namespace menu_testing;

// Scene paths for GameObject::Find. The tests take a null result to mean that the element is not
// showing.
constexpr const char* kTop = "Canvas/MainMenu/Menus/TopMenu";
constexpr const char* kBuffButton = "Canvas/MainMenu/Menus/TopMenu/CharacterCard/BuffButton";
constexpr const char* kItemBuff = "Canvas/MainMenu/Menus/TopMenu/CharacterCard/ItemBuff";
constexpr const char* kDialog = "Canvas/Dialog";

// There is no SetUp here: a test must call StartWithFill first, as the runtime does not exist
// before that.
class MenuFlowTest : public ::testing::Test, public MenuScene {
 protected:
  // Sets both networks alike. With 1 a video is ready; with 0 the fallback has none either, so the
  // menu cannot turn to it.
  void StartWithFill(double fill) {
    AdSettings settings;
    settings.primary.fillRate = fill;
    settings.fallback.fillRate = fill;
    Start({450, 800}, settings);
  }
  // Does not check for null, so the tests assert that the dialog is open before they call this.
  std::string DialogMessage() {
    return GameObject::Find(std::string(kDialog) + "/Panel/Message")->GetComponent<Text>()->text();
  }
  bool Buffed() { return AppManager::Instance()->CheckItemExpBuff(); }
};

TEST_F(MenuFlowTest, TheBuffIsEarnedByWatchingTheVideoToTheEndAndThenShown) {
  StartWithFill(1);
  ASSERT_NE(GameObject::Find(kBuffButton), nullptr);
  Tap(kBuffButton);
  ASSERT_NE(GameObject::Find(kDialog), nullptr);
  EXPECT_EQ(DialogMessage(), "広告を見てアイテム経験値を上昇させます（30分間)");
  Tap(std::string(kDialog) + "/Panel/Yes");
  // Tap steps a single frame, so within that frame the dialog must close and the ad must open.
  EXPECT_EQ(GameObject::Find(kDialog), nullptr);
  ASSERT_NE(GameObject::Find(AdOverlay::kRootName), nullptr) << "the video is on the screen";
  Tap(kBuffButton);  // the video covers the menu: this touch lands on the ad
  // Long enough for the video to play out, after which Close can be tapped.
  runtime->StepSeconds(15.2);
  Tap(std::string(AdOverlay::kRootName) + "/Close");
  runtime->StepFrames(2);
  EXPECT_TRUE(Buffed());
  EXPECT_EQ(GameObject::Find(kBuffButton), nullptr);
  ASSERT_NE(GameObject::Find(kItemBuff), nullptr);
  EXPECT_EQ(GameObject::Find(kItemBuff)->GetComponent<Text>()->text(), "アイテム経験値上昇中");
  // The tap made during the video must not have opened a second dialog beneath it.
  EXPECT_EQ(GameObject::Find(kDialog), nullptr);
}

TEST_F(MenuFlowTest, ASkippedVideoEarnsNothing) {
  StartWithFill(1);
  Tap(kBuffButton);
  Tap(std::string(kDialog) + "/Panel/Yes");
  // Only part of the way through the video, where the ad offers Skip; the test above waits 15.2
  // seconds for Close.
  runtime->StepSeconds(5.5);
  Tap(std::string(AdOverlay::kRootName) + "/Skip");
  runtime->StepFrames(2);
  EXPECT_EQ(GameObject::Find(AdOverlay::kRootName), nullptr);
  EXPECT_FALSE(Buffed());
  // The button stays, so the player can try again.
  EXPECT_NE(GameObject::Find(kBuffButton), nullptr);
}

TEST_F(MenuFlowTest, WithNoAdReadyThePlayerIsAskedToWait) {
  StartWithFill(0);
  Tap(kBuffButton);
  ASSERT_NE(GameObject::Find(kDialog), nullptr);
  // The same dialog object serves for this notice, so only its text tells it from the offer of a
  // video.
  EXPECT_EQ(DialogMessage(), "しばらく時間を置いてください");
  Tap(std::string(kDialog) + "/Panel/No");
  runtime->StepFrames(2);
  EXPECT_EQ(GameObject::Find(kDialog), nullptr);
  EXPECT_EQ(GameObject::Find(AdOverlay::kRootName), nullptr);
  EXPECT_FALSE(Buffed());
}

TEST_F(MenuFlowTest, TabsSwitchMenusAndTitles) {
  StartWithFill(1);
  Tap("Canvas/MainMenu/Tabs/Tab1/Button");
  runtime->StepSeconds(0.5);
  EXPECT_EQ(GameObject::Find(kTop), nullptr) << "the top menu closed";
  ASSERT_NE(GameObject::Find("Canvas/MainMenu/Menus/ItemMenu"), nullptr);
  EXPECT_EQ(GameObject::Find("Canvas/MainMenu/Header/Title")->GetComponent<Text>()->text(),
            "アイテム");
  // Going back checks the other direction too: the item menu must close, not just lie under the
  // top menu.
  Tap("Canvas/MainMenu/Tabs/Tab0/Button");
  runtime->StepSeconds(0.5);
  EXPECT_NE(GameObject::Find(kTop), nullptr);
  EXPECT_EQ(GameObject::Find("Canvas/MainMenu/Menus/ItemMenu"), nullptr);
}

// Without a room service the game scene tells the player after its wait and leads back.
TEST_F(MenuFlowTest, BattleLoadsTheGameSceneWhichLeadsBackToTheMenu) {
  StartWithFill(1);
  Tap(std::string(kTop) + "/BattleButton");
  runtime->StepSeconds(2.5);
  EXPECT_EQ(Scenes::GetActiveScene().name(), "game");
  // Uses the game's own constant, so the test still waits long enough if the timeout changes.
  runtime->StepSeconds(GameManager::CONNECT_TIMEOUT);
  EXPECT_FALSE(AppManager::Instance()->LoadManager->loading) << "the game scene uncovers";
  Tap("Canvas/Dialog/Panel/Ok");  // the notice's one way on
  runtime->StepSeconds(3);
  // This is not the scene the test began in. "setting" builds no application manager, so the menus
  // there depend on the one from the first scene having lived through both scene changes.
  EXPECT_EQ(Scenes::GetActiveScene().name(), "setting");
  EXPECT_NE(GameObject::Find(kTop), nullptr) << "the top menu opens again";
}

}  // namespace
}  // namespace pa::content::menus
