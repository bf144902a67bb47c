#pragma once

#include <memory>
#include <string>

#include "engine/presenter.h"

namespace pa::sdl {

struct SdlOptions {
  enum class Mode {
    Window,     // a real window, frames paced in real time
    Offscreen,  // no display: a virtual clock, pictures drawn only for screenshots
  };
  Mode mode = Mode::Window;
  // Window size in window units; the drawable may have more pixels on a high-DPI screen.
  // In offscreen mode the picture size.
  Vector2Int size{450, 800};
  std::string title = "Pandora Arena";
  // A font file; empty: the PA_FONT setting, then fontconfig.
  std::string font;
  // Draw the window with SDL's software renderer even when an accelerated one exists.
  bool softwareRenderer = false;
  // When above zero, a picture every this many seconds (of the presenter's clock) into
  // `screenshotDir` as frame_NNNNNN.png, NNNNNN being the frame number.
  double screenshotEvery = 0;
  std::string screenshotDir;
};

// The SDL2 presenter; null with a reason when SDL, the window or the font cannot be had.
std::unique_ptr<Presenter> MakeSdlPresenter(const SdlOptions& options, std::string& error);

// "450x800" -> {450, 800}; false for anything else, sizes from 64 to 8192.
bool ParseWindowSize(const std::string& text, Vector2Int& size);

// The player's data folder as SDL gives it for this game (created if missing); empty with a
// reason when there is none.
std::string PreferenceDataDir(std::string& error);

}  // namespace pa::sdl
