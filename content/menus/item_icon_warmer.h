#pragma once

#include "platform/engine.h"

namespace pa::content::menus {

// Loads the icons of the player's seven items ahead of the item menu, one a frame while the menu
// scene comes in: the art kit draws a picture the first time it is loaded, and seven at the tap
// that opens the menu would cost it a frame's budget.
class ItemIconWarmer : public Component {
 public:
  void Update() override;

 private:
  int next_ = 0;
};

}  // namespace pa::content::menus
