#pragma once

// A running engine with the application manager on its own object, an in-memory preference
// store, the real crypto provider and a fake backend; "title" is a registered empty scene.

#include <gtest/gtest.h>

#include <optional>

#include "account/memory_prefs.h"
#include "engine/runtime.h"
#include "game/account/authentication.h"
#include "game/app/app_manager.h"
#include "platform/cloud.h"
#include "platform/crypto.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "records/fake_cloud.h"
#include "services/crypto/openssl_crypto.h"

class AppTest : public ::testing::Test {
 protected:
  using LoginState = AppManager::LoginState;
  using Op = FakeCloud::Op;

  void SetUp() override {
    pa::SetCloud(&cloud);
    pa::SetPrefs(&prefs);
    pa::SetCrypto(&crypto);
    runtime.AddPump([this] { cloud.Pump(); });
    pa::Scenes::Register("title", [this](pa::Scene) { ++titleBuilds; });
    holder = pa::GameObject::Create("AppManager");
    app = holder->AddComponent<AppManager>();
  }
  void TearDown() override {
    AppManager::IsDebug = false;
    runtime.Clear();
    pa::SetCloud(nullptr);
    pa::SetPrefs(nullptr);
    pa::SetCrypto(nullptr);
  }

  // Steps until the state is `state`, at most `frames` frames.
  bool StepUntil(LoginState state, int frames = 60) {
    for (int i = 0; i < frames && app->loginState != state; ++i)
      runtime.Step();
    return app->loginState == state;
  }
  void StartLogin() { app->StartRoutine(app->Login()); }

  FakeCloud cloud;
  MemoryPrefs prefs;
  pa::OpenSslCrypto crypto;
  pa::Runtime runtime;
  pa::GameObject* holder = nullptr;
  AppManager* app = nullptr;
  int titleBuilds = 0;
};
