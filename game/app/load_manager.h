#pragma once

// The loading overlay: covers the screen before a scene change or a long request, shows the
// "Loading." animation and blocks touches until the next scene takes it down.

#include <functional>
#include <string>

#include "platform/engine.h"

class ScreenFade;

class LoadManager : public pa::Component {
 public:
  static constexpr float FADE_TIME = 1.0f;

  pa::Handle<pa::Image> fadeImage;
  pa::Handle<ScreenFade> fade;
  pa::Handle<pa::Text> loadText;
  // While active, catches every touch over the screen.
  pa::Handle<pa::GameObject> raycast;
  bool loading = false;
  // Seconds since the text animation last restarted.
  float time = 0;

  // `act` runs once the screen is fully covered (flg true) or uncovered (flg false).
  void SetLoading(bool flg, std::function<void()> act = nullptr);

  // For a request that failed while the screen is covered: shows `message` instead of the
  // loading text; a tap on the blocker brings the loading text back and runs `retry`.
  void ShowError(const std::string& message, std::function<void()> retry);
  bool ShowingError() const { return showingError_; }

  void Awake() override;
  void Update() override;

 private:
  void OnBlockerTap();

  bool showingError_ = false;
  std::function<void()> retryAction;
};
