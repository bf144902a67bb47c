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
    // Inactive while it is put together, so Awake runs with every reference set.
    pa::GameObject* canvas = pa::GameObject::CreateUI("LoadCanvas", holder->transform());
    canvas->SetActive(false);
    canvas->AddComponent<pa::Canvas>()->SetSortingOrder(1000);
    pa::GameObject* cover = pa::GameObject::CreateUI("Fade", canvas->transform());
    static_cast<pa::RectTransform*>(cover->transform())->Stretch();
    auto* image = cover->AddComponent<pa::Image>();
    image->SetRaycastTarget(false);
    auto* group = cover->AddComponent<pa::CanvasGroup>();
    group->SetAlpha(0);
    auto* fade = cover->AddComponent<ScreenFade>();
    fade->group = group;
    text = pa::GameObject::CreateUI("LoadText", canvas->transform())->AddComponent<pa::Text>();
    text->SetText("Loading.");
    blocker = pa::GameObject::CreateUI("Raycast", canvas->transform());
    static_cast<pa::RectTransform*>(blocker->transform())->Stretch();
    blocker->AddComponent<pa::Image>();
    load = canvas->AddComponent<LoadManager>();
    load->fadeImage = image;
    load->fade = fade;
    load->loadText = text;
    load->raycast = blocker;
    app->LoadManager = load;
    canvas->SetActive(true);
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
