#include "game/menus/main_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "game/menus/i_menu.h"
#include "game/ui/touch_event_sender.h"

namespace {

std::vector<std::string> calls;

// Entries carry the object's name, as in "close top", so one list shows the order across several
// menus.
class CountingMenu : public pa::Component, public IMenu {
 public:
  void Open() override { calls.push_back("open " + gameObject()->name()); }
  void Close() override { calls.push_back("close " + gameObject()->name()); }
};

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    runtime = std::make_unique<pa::Runtime>();
    pa::GameObject* root = pa::GameObject::CreateUI("MainMenu");
    root->SetActive(false);
    main = root->AddComponent<MainMenu>();
    main->titleText =
        pa::GameObject::CreateUI("Title", root->transform())->AddComponent<pa::Text>();
    // The three lists run in step: index 2 gives the menu "rank", its tab button and "title rank".
    for (const char* name : {"top", "item", "rank"}) {
      pa::GameObject* menu = pa::GameObject::CreateUI(name, root->transform());
      menu->AddComponent<CountingMenu>();
      main->menus.emplace_back(menu);
      main->menuButtons.emplace_back(
          pa::GameObject::CreateUI(std::string("tab_") + name, root->transform())
              ->AddComponent<pa::Image>());
      main->title.push_back(std::string("title ") + name);
    }
    root->SetActive(true);
  }
  // Sends press and release at the same point through the button's own touch sender.
  void Tap(int i) {
    pa::PointerEventData data(1, {0, 0}, {0, 0}, {0, 0});
    auto* sender = Lattice::Input::InputExtensions::OnTouchEvent(main->menuButtons[i].get());
    sender->OnPointerDown(data);
    sender->OnPointerUp(data);
  }

  std::unique_ptr<pa::Runtime> runtime;
  MainMenu* main = nullptr;
};

TEST_F(MainMenuTest, SwitchingClosesTheOpenMenuFirstAndShowsTheTitle) {
  main->OpenMenu(MainMenu::Menu::MenuTop);
  EXPECT_EQ(calls, std::vector<std::string>{"open top"});
  Tap(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"open top", "close top", "open rank"}));
  EXPECT_EQ(main->currentMenu, static_cast<MainMenu::Menu>(2));
  EXPECT_EQ(main->titleText->text(), "title rank");
  Tap(1);
  EXPECT_EQ(calls.back(), "open item");
  EXPECT_EQ(calls[calls.size() - 2], "close rank");
  EXPECT_EQ(main->titleText->text(), "title item");
}

TEST_F(MainMenuTest, TheOpenTabOpensItsMenuAgainWithoutClosingIt) {
  Tap(0);
  Tap(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"open top", "open top"}));
}

TEST_F(MainMenuTest, AnIndexWithoutAMenuLeavesTheOpenOneAlone) {
  Tap(1);
  calls.clear();
  // 7 is past the three menus. The index has to be tested before anything closes, or the log would
  // hold "close item" and no menu would be open.
  main->OpenMenu(static_cast<MainMenu::Menu>(7));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(main->currentMenu, MainMenu::Menu::MenuItem);
  EXPECT_EQ(main->titleText->text(), "title item");
}

}  // namespace
