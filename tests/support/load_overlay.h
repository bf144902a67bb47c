#pragma once

// The loading overlay as the first scene lays it out (a fading cover, the loading text and the
// touch blocker), for game tests that build their scenes without the content layer.

#include "game/app/app_manager.h"
#include "game/app/load_manager.h"
#include "game/app/screen_fade.h"
#include "platform/engine.h"

namespace pa::testing {

struct LoadOverlay {
  LoadManager* load = nullptr;
  pa::Text* text = nullptr;
  pa::GameObject* blocker = nullptr;
};

// Builds it under `manager` and hands it to `app`.
inline LoadOverlay AddLoadOverlay(pa::GameObject& manager, AppManager& app) {
  // Inactive while it is put together, so Awake runs with every reference set.
  pa::GameObject* canvas = pa::GameObject::CreateUI("LoadCanvas", manager.transform());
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
  LoadOverlay overlay;
  overlay.text =
      pa::GameObject::CreateUI("LoadText", canvas->transform())->AddComponent<pa::Text>();
  overlay.text->SetText("Loading.");
  overlay.blocker = pa::GameObject::CreateUI("Raycast", canvas->transform());
  static_cast<pa::RectTransform*>(overlay.blocker->transform())->Stretch();
  overlay.blocker->AddComponent<pa::Image>();
  overlay.load = canvas->AddComponent<LoadManager>();
  overlay.load->fadeImage = image;
  overlay.load->fade = fade;
  overlay.load->loadText = overlay.text;
  overlay.load->raycast = overlay.blocker;
  app.LoadManager = overlay.load;
  canvas->SetActive(true);
  return overlay;
}

}  // namespace pa::testing
