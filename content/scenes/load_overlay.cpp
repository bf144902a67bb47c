// The overlay the application manager keeps over every scene, as the first scene lays it out.

#include "content/scenes/load_overlay.h"

#include "content/art/art_catalogue.h"
#include "content/ui/ui_kit.h"
#include "game/app/load_manager.h"
#include "game/app/screen_fade.h"
#include "game/ui/touch_event_sender.h"

namespace pa::content {

namespace {

// Above every scene's canvas, so the cover hides them and the blocker takes touches first.
constexpr int kOverlayOrder = 1000;

constexpr Color kBlack{0, 0, 0, 1};
constexpr Color kWarn{1.0f, 0.45f, 0.38f, 1};  // reads on the dark strip

// Says, over whatever scene is open, that the last save of play was refused; its button saves
// the record again.
void AddSaveNotice(GameObject& canvas, AppManager& app) {
  // Between the menu's cards and its big button, left of the fight's AUTO button; only its
  // button takes touches, so a fight goes on under it.
  Image* strip = ui::MakeSprite("SaveNotice", canvas.transform(), art::paths::kPanelDark,
                                {-105, -337}, {610, 110});
  strip->SetRaycastTarget(false);
  Transform* s = strip->transform();
  ui::MakeLabel("Message", s, "セーブできませんでした", 30, {-85, 0}, {380, 80}, kWarn,
                TextAnchor::MiddleLeft)
      ->SetBold(true);
  Image* retry = ui::MakeButton("RetryButton", s, art::paths::kButtonYellow, "再試行", 34, {190, 0},
                                {200, 86});
  Lattice::Input::InputExtensions::OnTouchEvent(retry)->clickEvent.Add(
      [app = Handle<AppManager>(&app)](Lattice::Input::TouchEventArgs) {
        if (app) app->RetrySaves();
      });
  strip->gameObject()->SetActive(false);
  app.saveNotice = strip->gameObject();
}

}  // namespace

void AddLoadOverlay(GameObject& manager, AppManager& app) {
  GameObject* canvas = ui::MakeCanvas("LoadCanvas", kOverlayOrder, manager.transform());

  Image* fadeImage = ui::MakeFullScreenImage("Fade", canvas->transform(), kBlack);
  fadeImage->SetRaycastTarget(false);
  auto* group = fadeImage->gameObject()->AddComponent<CanvasGroup>();
  group->SetAlpha(0);
  group->SetBlocksRaycasts(false);
  auto* fade = fadeImage->gameObject()->AddComponent<ScreenFade>();
  fade->group = group;

  Text* loadText =
      ui::MakeLabel("LoadText", canvas->transform(), "Loading.", 44, {220, -700}, {420, 120});
  loadText->SetAlignment(TextAnchor::MiddleRight);

  AddSaveNotice(*canvas, app);

  // Transparent, but a ray target: while active nothing below gets a touch.
  Image* blocker = ui::MakeFullScreenImage("Raycast", canvas->transform(), ui::kClear);

  auto* load = canvas->AddComponent<LoadManager>();
  load->fadeImage = fadeImage;
  load->fade = fade;
  load->loadText = loadText;
  load->raycast = blocker->gameObject();
  app.LoadManager = load;
}

}  // namespace pa::content
