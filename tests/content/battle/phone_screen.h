#pragma once

// A 450 x 800 phone screen for the battle's pieces: a headless run that can take pictures, the
// art kit on demand, and a screen-space canvas.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "content/art/register_art.h"
#include "engine/runtime.h"
#include "engine/sdl/sdl_presenter.h"
#include "platform/engine.h"

namespace pa::content::battle {

inline std::unique_ptr<Runtime> StartPhoneScreen() {
  RuntimeOptions options;
  options.headlessScreen = {450, 800};
  auto runtime = std::make_unique<Runtime>(options);
  sdl::InstallHeadlessRenderer();
  art::RegisterArtOnDemand({});
  return runtime;
}

inline GameObject* MakeScreenCanvas() {
  GameObject* canvas = GameObject::CreateUI("Canvas");
  static_cast<RectTransform*>(canvas->transform())->Stretch();
  canvas->AddComponent<Canvas>();
  return canvas;
}

// The screen as it stands, written as NAME.png into the test's temporary folder for whoever
// changes the look.
inline void SavePicture(Runtime& runtime, const std::string& name) {
  const std::string path = (std::filesystem::path(::testing::TempDir()) / (name + ".png")).string();
  std::string error;
  EXPECT_TRUE(runtime.presenter().Screenshot(path, error)) << error;
  runtime.Step();
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

}  // namespace pa::content::battle
