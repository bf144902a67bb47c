#pragma once

// The title: a tap signs in; the version record is checked; the screen is covered and the
// player goes to the menu scene, or to character creation when the account has no character.

#include "game/ui/touch_event_sender.h"
#include "platform/engine.h"

class TitleScene : public pa::Component {
 public:
  static constexpr const char* LOGIN_WAITING_TEXT = "Login Waiting";
  static constexpr const char* SUCCESS_TEXT = "Success";
  static constexpr const char* CONNECTION_ERROR_TEXT = "通信に失敗しました\nタップで再試行";

  pa::Handle<pa::Text> inputText;
  // The full-screen element whose touches start sign-in.
  pa::Handle<pa::Graphic> screen;
  // Shown when this client's version is not the one required.
  pa::Handle<pa::GameObject> errorObj;
  bool login = false;
  bool error = false;

  // Clears every stored preference (the account too); bound in the scene.
  void DeleteKey();
  // Opens the privacy-policy page; bound in the scene.
  void Privacy();

  void Awake() override;
  void Update() override;

 private:
  void OnScreenUp(Lattice::Input::TouchEventArgs args);
  void HandOver();
  void OnPlayerRecord(bool found, bool failed);
};
