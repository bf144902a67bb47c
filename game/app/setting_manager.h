#pragma once

// The menu scene's controller: makes sure the player record is read, uncovers the scene and
// opens the top menu.

#include <functional>

#include "platform/engine.h"

class SettingManager : public pa::Component {
 public:
  static constexpr const char* CONNECTION_ERROR_TEXT = "通信に失敗しました\nタップで再試行";

  // Opens the main menu's top menu; set by the scene that holds the main menu.
  std::function<void()> openTopMenu;

  void Start() override;

 private:
  pa::Routine Run();
};
