#pragma once

// Marks the tab of the open menu: the open one in the bright tab art and lifted a little.

#include "game/menus/main_menu.h"
#include "platform/engine.h"

namespace pa::content::menus {

class TabHighlight : public Component {
 public:
  Handle<MainMenu> mainMenu;

  void LateUpdate() override;

 private:
  int marked_ = -1;
};

}  // namespace pa::content::menus
