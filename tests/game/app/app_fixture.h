#pragma once

// A running engine with the application manager on its own object, an in-memory preference
// store, the real crypto provider and a fake backend; "title" is a registered empty scene.

#include <gtest/gtest.h>

#include <optional>

#include "engine/runtime.h"
#include "game/account/authentication.h"
#include "game/app/app_manager.h"
#include "game/app/load_manager.h"
#include "game/app/screen_fade.h"
#include "platform/cloud.h"
#include "platform/crypto.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "services/crypto/openssl_crypto.h"
#include "support/fake_cloud.h"
#include "support/load_overlay.h"
#include "support/memory_prefs.h"

class AppTest : public ::testing::Test {
 protected:
  using LoginState = AppManager::LoginState;
  using Op = FakeCloud::Op;

  void SetUp() override {
    pa::InstallServices({.prefs = &prefs, .crypto = &crypto, .cloud = &cloud});
    runtime.AddPump([this] { cloud.Pump(); });
    pa::Scenes::Register("title", [this](pa::Scene) { ++titleBuilds; });
    holder = pa::GameObject::Create("AppManager");
    app = holder->AddComponent<AppManager>();
  }
  void TearDown() override {
    AppManager::IsDebug = false;
    runtime.Clear();
    pa::InstallServices({});
  }

  // Steps until the state is `state`, at most `frames` frames.
  bool StepUntil(LoginState state, int frames = 60) {
    for (int i = 0; i < frames && app->loginState != state; ++i)
      runtime.Step();
    return app->loginState == state;
  }
  void StartLogin() { app->StartRoutine(app->Login()); }
  void StartRoutineRetry() { app->StartRoutine(app->RetryLogin()); }

  FakeCloud cloud;
  pa::testing::MemoryPrefs prefs;
  pa::OpenSslCrypto crypto;
  pa::Runtime runtime;
  pa::GameObject* holder = nullptr;
  AppManager* app = nullptr;
  int titleBuilds = 0;
};

// With the loading overlay as the first scene lays it out: a fading cover, the text and the
// blocker.
class OverlayTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    const pa::testing::LoadOverlay overlay = pa::testing::AddLoadOverlay(*holder, *app);
    load = overlay.load;
    text = overlay.text;
    blocker = overlay.blocker;
    runtime.Step();
  }

  bool TextShown() const { return text->gameObject()->activeSelf(); }
  void TapBlocker() {
    runtime.input().PointerDown(1, {100, 100});
    runtime.input().PointerUp(1, {100, 100});
    runtime.Step();
  }

  pa::Text* text = nullptr;
  pa::GameObject* blocker = nullptr;
  LoadManager* load = nullptr;
};
