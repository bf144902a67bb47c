#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"

// The menu scene's tabs: button i opens menu i and shows its title.
class MainMenu : public pa::Component {
 public:
  // Further menus are addressed by their index in `menus`.
  enum class Menu : int { MenuTop = 0, MenuItem = 1 };

  std::vector<pa::Handle<pa::Image>> menuButtons;
  std::vector<pa::Handle<pa::GameObject>> menus;  // each carries one IMenu
  std::vector<std::string> title;
  pa::Handle<pa::Text> titleText;
  Menu currentMenu = Menu::MenuTop;

  // Closes the open menu unless it is the one asked for, which is opened again instead.
  void OpenMenu(Menu menu);

  void Awake() override;
};
