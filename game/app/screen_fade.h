#pragma once

// Covers and uncovers the screen by fading a full-screen panel's canvas group.

#include <functional>

#include "platform/engine.h"

class ScreenFade : public pa::Component {
 public:
  pa::Handle<pa::CanvasGroup> group;

  // Fades to fully covered over `seconds` of game time, then calls `done`.
  void FadeOut(float seconds, std::function<void()> done);
  // Fades to fully uncovered, then calls `done`.
  void FadeIn(float seconds, std::function<void()> done);
  // Where the fade stands: 0 uncovered, 1 covered.
  float Coverage() const;
  bool Fading() const { return fading_; }

  void Update() override;

 private:
  void Begin(float target, float seconds, std::function<void()> done);

  float from_ = 0;
  float target_ = 0;
  float duration_ = 0;
  float elapsed_ = 0;
  bool fading_ = false;
  std::function<void()> onDone;
};
