#pragma once

// The menu scene's controller: makes sure the player record is read, uncovers the scene and
// opens the top menu.

#include "platform/engine.h"

class MainMenu;

class SettingManager : public pa::Component {
 public:
  static constexpr const char* CONNECTION_ERROR_TEXT = "通信に失敗しました\nタップで再試行";

  pa::Handle<MainMenu> mainMenu;

  void Start() override;

 private:
  pa::Routine Run();
};
