#pragma once

// What a presenter does for the runtime: feed platform input in, pace frames, draw what the
// world holds, take screenshots. The headless presenter draws nothing and runs on a virtual
// clock; the SDL2 one (engine/sdl/) owns a window, a software surface or a page's canvas.
//
// Pacing stays outside the frame, so that no frame ever waits: a native loop calls
// WaitNextFrame between frames, and a host that owns the frame clock (the browser's animation
// frame) asks SecondsToNextFrame in its callback and runs a frame only when one is due.

#include <memory>
#include <string>
#include <utility>

#include "engine/draw_list.h"
#include "platform/engine/math.h"

namespace pa {

// Platform input queued by a presenter (or the automation driver) and applied in step 1 of the
// next frame, in the order queued. Positions are screen pixels, origin at the lower left.
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void PointerDown(int pointerId, Vector2 position) = 0;
  virtual void PointerMove(int pointerId, Vector2 position) = 0;
  virtual void PointerUp(int pointerId, Vector2 position) = 0;
  // The application gains (true) or loses (false) focus: OnApplicationFocus.
  virtual void Focus(bool focused) = 0;
  // The application is paused (true) or resumed (false): OnApplicationPause.
  virtual void Pause(bool paused) = 0;
  virtual void Quit() = 0;
  // Typed text (UTF-8) for the focused text entry; Backspace and Submit (Return) for editing.
  virtual void TextInput(const std::string& utf8) = 0;
  virtual void TextBackspace() = 0;
  virtual void TextSubmit() = 0;
  virtual void ScreenSize(int width, int height) = 0;
};

class Presenter {
 public:
  virtual ~Presenter() = default;

  // Screen size in pixels before the first frame.
  virtual Vector2Int InitialScreenSize() const = 0;

  // Seconds until the next frame is due; zero or less when it is due now. Never waits.
  // Headless presenters are always due.
  virtual double SecondsToNextFrame(int targetFrameRate) = 0;
  // A native loop's pause between frames: returns once the next frame is due. This one sleeps
  // for what SecondsToNextFrame says; a presenter with a sleep of its own overrides it.
  virtual void WaitNextFrame(int targetFrameRate);
  // Called as a frame starts; never waits. Returns the real seconds the frame covers and
  // schedules the next one. Headless presenters return exactly 1 / targetFrameRate.
  virtual double BeginFrame(int targetFrameRate) = 0;

  // Step 1: queue what the platform reported since the last frame.
  virtual void PollInput(InputSink& input) = 0;

  // Whether step 8 should build a draw list at all (the headless presenter without a renderer
  // says no, which keeps headless frames cheap).
  virtual bool WantsDraw() const = 0;
  // Step 8: draw one frame.
  virtual void Draw(const DrawList& frame) = 0;

  // Writes the next drawn frame (or the last one) as a PNG. False with a reason when it cannot.
  virtual bool Screenshot(const std::string& pngPath, std::string& error) = 0;

  // A text entry took the focus, or moved: the platform's own text input goes where the entry
  // is (screen pixels, origin at the lower left), so that a phone raises its keyboard and an
  // input method puts its window beside the entry. Called again only when the place changes.
  virtual void ShowTextInput(Rect /*entry*/) {}
  // No text entry has the focus any more: the keyboard goes.
  virtual void HideTextInput() {}
};

// Base of a presenter that wraps another: every call goes to the inner one, and a wrapper
// overrides only what it adds to (pacing, pictures).
class ForwardingPresenter : public Presenter {
 public:
  explicit ForwardingPresenter(std::unique_ptr<Presenter> inner) : inner_(std::move(inner)) {}

  Vector2Int InitialScreenSize() const override { return inner_->InitialScreenSize(); }
  double SecondsToNextFrame(int targetFrameRate) override {
    return inner_->SecondsToNextFrame(targetFrameRate);
  }
  void WaitNextFrame(int targetFrameRate) override { inner_->WaitNextFrame(targetFrameRate); }
  double BeginFrame(int targetFrameRate) override { return inner_->BeginFrame(targetFrameRate); }
  void PollInput(InputSink& input) override { inner_->PollInput(input); }
  bool WantsDraw() const override { return inner_->WantsDraw(); }
  void Draw(const DrawList& frame) override { inner_->Draw(frame); }
  bool Screenshot(const std::string& pngPath, std::string& error) override {
    return inner_->Screenshot(pngPath, error);
  }
  void ShowTextInput(Rect entry) override { inner_->ShowTextInput(entry); }
  void HideTextInput() override { inner_->HideTextInput(); }

 protected:
  Presenter& inner() { return *inner_; }

 private:
  std::unique_ptr<Presenter> inner_;
};

}  // namespace pa
