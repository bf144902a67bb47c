#pragma once

// The presenter of headless runs: no window, a virtual clock of exactly one frame per step,
// and screenshots through a software renderer when one is plugged in.

#include <functional>
#include <string>

#include "engine/presenter.h"

namespace pa {

// Renders one frame's draw list into a PNG file; false with a reason when it cannot.
using SoftwareRenderer =
    std::function<bool(const DrawList& frame, const std::string& pngPath, std::string& error)>;
// Plugged in once per process by the code that owns a renderer (engine/sdl).
void SetHeadlessRenderer(SoftwareRenderer renderer);

class HeadlessPresenter : public Presenter {
 public:
  explicit HeadlessPresenter(Vector2Int screen) : screen_(screen) {}

  Vector2Int InitialScreenSize() const override { return screen_; }
  double SecondsToNextFrame(int) override { return 0; }
  void WaitNextFrame(int) override {}
  double BeginFrame(int targetFrameRate) override;
  void PollInput(InputSink&) override {}
  bool WantsDraw() const override { return false; }
  void Draw(const DrawList&) override {}
  bool Screenshot(const std::string& pngPath, std::string& error) override;

 private:
  Vector2Int screen_;
  DrawList scratch_;
};

}  // namespace pa
