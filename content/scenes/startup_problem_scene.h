#pragma once

// The screen that tells the player the game's data cannot be opened.

#include <string>

namespace pa::content {

struct StartupProblemText {
  std::string reason;  // what is wrong
  std::string path;    // the file or folder
  std::string advice;  // what to do
};

inline constexpr const char* kStartupProblemScene = "startup-problem";

// Registers the scene, showing `text`.
void RegisterStartupProblemScene(StartupProblemText text);

}  // namespace pa::content
