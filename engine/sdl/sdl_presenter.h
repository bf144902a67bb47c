#pragma once

#include <memory>
#include <string>

#include "engine/presenter.h"

namespace pa::sdl {

struct SdlOptions {
  // Window size in window units; the drawable may have more pixels on a high-DPI screen.
  Vector2Int size{450, 800};
  std::string title = "Pandora Arena";
  // A font file; empty: the PA_FONT setting, then fontconfig.
  std::string font;
  // Draw the window with SDL's software renderer even when an accelerated one exists.
  bool softwareRenderer = false;
};

// The window presenter: frames paced in real time, drawn by an accelerated renderer where there
// is one. Null with a reason when SDL, the window or the font cannot be had.
std::unique_ptr<Presenter> MakeSdlPresenter(const SdlOptions& options, std::string& error);

// Lets headless runs take screenshots: plugs SDL's software renderer into the headless
// presenter. The font is looked up at the first screenshot, so runs without any pay nothing.
void InstallHeadlessRenderer(std::string font = "");

// Wraps a presenter so that it drops a picture every `seconds` of its own clock into `dir`
// as frame_NNNNNN.png (NNNNNN: the frame number).
std::unique_ptr<Presenter> WithPeriodicScreenshots(std::unique_ptr<Presenter> inner, double seconds,
                                                   std::string dir);

// Smaller windows cannot show the game's layout; SDL refuses to create larger ones.
inline constexpr int kMinWindowSide = 64;
inline constexpr int kMaxWindowSide = 16384;
// "450x800" -> {450, 800}; false with the reason for anything else.
bool ParseWindowSize(const std::string& text, Vector2Int& size, std::string& error);

// The player's data folder as SDL gives it for this game (created if missing); empty with a
// reason when there is none.
std::string PreferenceDataDir(std::string& error);

}  // namespace pa::sdl
