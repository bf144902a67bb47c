// The start-up scenes: the first scene with the application manager and its overlay, the
// title, character creation, the menu scene and the scene after death.

#include "content/art/art_catalogue.h"
#include "content/battle/register_battle.h"
#include "content/data/item_tables.h"
#include "content/menus/build_menus.h"
#include "content/scenes/load_overlay.h"
#include "content/scenes/register_scenes.h"
#include "content/scenes/scene_names.h"
#include "content/ui/ui_kit.h"
#include "game/app/ads_show.h"
#include "game/app/app_manager.h"
#include "game/app/create_scene.h"
#include "game/app/dead_scene.h"
#include "game/app/initialize_scene.h"
#include "game/app/load_manager.h"
#include "game/app/player_name.h"
#include "game/app/screen_fade.h"
#include "game/app/setting_manager.h"
#include "game/app/title_scene.h"
#include "game/ui/dialog.h"
#include "game/ui/touch_event_sender.h"

namespace pa::content {

namespace {

constexpr Color kTitleSky{0.10f, 0.16f, 0.34f, 1};
constexpr Color kCreateSky{0.12f, 0.22f, 0.30f, 1};
constexpr Color kMenuSky{0.16f, 0.20f, 0.28f, 1};
constexpr Color kDeadSky{0.28f, 0.04f, 0.06f, 1};
constexpr Color kHint{0.80f, 0.86f, 0.92f, 1};

}  // namespace

// AppManager, the item tables and the overlay are built before InitializeScene exists, so its
// component can count on the LoadManager and saveNotice fields that AddLoadOverlay fills. Keep
// InitializeScene last when adding to this builder.
void BuildFirstScene() {
  GameObject* manager = GameObject::Create("AppManager");
  auto* app = manager->AddComponent<AppManager>();
  AddItemTables(*manager, *app);
  AddLoadOverlay(*manager, *app);
  // The ad wrapper needs the ad networks; a run without them (some tests) has no ads.
  if (pa::services().primaryAds && pa::services().fallbackAds) {
    // With either ad service absent this builder leaves adsShow at its default, so code that reads
    // the field has to allow for a run without ads.
    app->adsShow = manager->AddComponent<AdsShow>();
  }
  GameObject::Create("InitializeScene")->AddComponent<InitializeScene>();
}

// Elements are created from back to front: siblings drawn later lie above the earlier ones and get
// a touch first. The order is background and texts, the Screen that takes taps, the error notice,
// the two small buttons and finally the dialog. Moving a block changes what a tap hits.
void BuildTitleScene() {
  GameObject* canvas = ui::MakeCanvas("Canvas");
  ui::MakeFullScreenImage("Background", canvas->transform(), kTitleSky)->SetRaycastTarget(false);
  ui::MakeLabel("Logo", canvas->transform(), "Pandora Arena", 110, {0, 320}, {860, 200}, ui::kGold)
      ->SetBold(true);
  Text* inputText = ui::MakeLabel("InputText", canvas->transform(), "タップしてスタート", 56,
                                  {0, -380}, {860, 160});

  // Over everything but the two small buttons: a tap anywhere else starts sign-in.
  Image* screen = ui::MakeFullScreenImage("Screen", canvas->transform(), ui::kClear);

  GameObject* errorObj = GameObject::CreateUI("Error", canvas->transform());
  static_cast<RectTransform*>(errorObj->transform())->Stretch();
  // With the panel's ray target off, and labels taking no touches, a tap on the notice falls
  // through to Screen beneath it. That keeps the tap promised in the message working.
  ui::MakeSprite("Panel", errorObj->transform(), art::paths::kPanel, {0, 0}, {780, 420})
      ->SetRaycastTarget(false);
  ui::MakeLabel("Message", errorObj->transform(),
                "新しいバージョンがあります\nアップデートしてください\n(タップで終了)", 40, {0, 0},
                {720, 360}, ui::kInk);
  errorObj->SetActive(false);

  // The controller stands outside the canvas and finds its elements only through the fields set
  // here, so an element that is renamed keeps working but one that is not assigned does not.
  GameObject* controller = GameObject::Create("TitleScene");
  auto* title = controller->AddComponent<TitleScene>();
  title->inputText = inputText;
  title->screen = screen;
  title->errorObj = errorObj;

  // The privacy button spans -410 to -30 across (centre -220, width 380) and the erase button 90
  // to 390, which leaves 120 units between them where a tap still reaches Screen.
  Image* privacy = ui::MakeSprite("Privacy", canvas->transform(), art::paths::kButtonGrey,
                                  {-220, -720}, {380, 90});
  ui::MakeLabel("Label", privacy->transform(), "プライバシーポリシー", 30, {0, 0}, {360, 80});
  // The callback holds a Handle and tests it, so a click that arrives after the TitleScene
  // component is gone does nothing.
  Lattice::Input::InputExtensions::OnTouchEvent(privacy)->clickEvent.Add(
      [title = Handle<TitleScene>(title)](Lattice::Input::TouchEventArgs) {
        if (title) title->Privacy();
      });

  Image* erase = ui::MakeSprite("DeleteKey", canvas->transform(), art::paths::kButtonGrey,
                                {240, -720}, {300, 90});
  ui::MakeLabel("Label", erase->transform(), "データ消去", 30, {0, 0}, {280, 80});

  // Over everything, so a question on the title takes every touch until it is answered.
  Dialog* dialog = menus::BuildDialog(canvas->transform());
  // Set before the erase button's click is connected, so AskDeleteKey can't be reached by that
  // button while the dialog field is still unset.
  title->dialog = dialog;
  Lattice::Input::InputExtensions::OnTouchEvent(erase)->clickEvent.Add(
      [title = Handle<TitleScene>(title)](Lattice::Input::TouchEventArgs) {
        if (title) title->AskDeleteKey();
      });
}

void BuildCreateScene() {
  GameObject* canvas = ui::MakeCanvas("Canvas");
  ui::MakeFullScreenImage("Background", canvas->transform(), kCreateSky)->SetRaycastTarget(false);
  ui::MakeLabel("Prompt", canvas->transform(), "名前を入力してください", 52, {0, 300}, {860, 120});
  // The figure comes from PLAYER_NAME_LIMIT, so this hint follows the constant when it changes.
  ui::MakeLabel("Limit", canvas->transform(),
                std::to_string(PLAYER_NAME_LIMIT) + "文字まで（前後の空白は除きます）", 34,
                {0, 200}, {860, 70}, kHint);

  // A gold rim round the entry while it takes typing.
  GameObject* focus = ui::MakeSprite("Focus", canvas->transform(), art::paths::kPanel, {0, 60},
                                     {736, 166}, ui::kGold)
                          ->gameObject();
  // Drawn over the gold frame at the same centre, so only the rim shows: (736 - 700) / 2 = 18
  // units at the sides and (166 - 130) / 2 = 18 above and below. Resize both together to keep the
  // rim even.
  Image* field =
      ui::MakeSprite("NameField", canvas->transform(), art::paths::kPanel, {0, 60}, {700, 130});
  // The typed text and the placeholder share one 620-unit box inside the 700-unit field, 40 units
  // in from each side, so the words start at the same place whichever is shown.
  Text* typed = ui::MakeLabel("Text", field->transform(), "", 48, {0, 0}, {620, 110}, ui::kInk,
                              TextAnchor::MiddleLeft);
  Text* placeholder =
      ui::MakeLabel("Placeholder", field->transform(), "タップして入力", 44, {0, 0}, {620, 110},
                    Color{0.45f, 0.42f, 0.40f, 1}, TextAnchor::MiddleLeft);
  auto* input = field->gameObject()->AddComponent<InputField>();
  input->SetTextComponent(typed);
  input->SetPlaceholder(placeholder->gameObject());
  // No limit on the entry itself: it would cut an 11th character silently and count the
  // blanks that are trimmed; the name check refuses a long name with a word instead.
  Text* count = ui::MakeLabel("Count", canvas->transform(), "0/10", 34, {250, -40}, {200, 60},
                              kHint, TextAnchor::MiddleRight);

  // No click is connected here; the button goes to CreateScene as okButton.
  Image* ok = ui::MakeButton("OkButton", canvas->transform(), art::paths::kButtonBlue, "決定", 56,
                             {0, -170}, {420, 130});

  Text* message = ui::MakeLabel("Message", canvas->transform(), "", 40, {0, -330}, {860, 140},
                                Color{1, 0.6f, 0.55f, 1});

  auto* create = GameObject::Create("CreateScene")->AddComponent<CreateScene>();
  create->inputField = input;
  create->messageText = message;
  create->focusFrame = focus;
  create->countText = count;
  create->okButton = ok;
}

void BuildSettingScene() {
  GameObject* canvas = ui::MakeCanvas("Canvas");
  ui::MakeFullScreenImage("Background", canvas->transform(), kMenuSky)->SetRaycastTarget(false);
  // Must exist before the menus, because BuildMenus takes it by reference.
  auto* settingManager = GameObject::Create("SettingManager")->AddComponent<SettingManager>();
  menus::BuildMenus(*canvas, *settingManager);
}

void BuildDeadScene() {
  GameObject* canvas = ui::MakeCanvas("Canvas");
  // Here the background itself is the ray target. The labels above it take no touches, so a tap on
  // the words counts as a tap on the screen.
  Image* screen = ui::MakeFullScreenImage("Screen", canvas->transform(), kDeadSky);
  ui::MakeLabel("Message", canvas->transform(), "やられた…", 96, {0, 120}, {860, 200}, ui::kGold);
  ui::MakeLabel("Hint", canvas->transform(), "タップでメニューへ", 44, {0, -200}, {860, 120});
  GameObject::Create("DeadScene")->AddComponent<DeadScene>()->screen = screen;
}

// Registering builds nothing: each lambda runs its builder when the engine loads that scene. The
// builders don't use the Scene argument, which is why tests can call them directly.
void RegisterScenes() {
  Scenes::Register(scenes::kFirst, [](Scene) { BuildFirstScene(); });
  Scenes::Register(scenes::kTitle, [](Scene) { BuildTitleScene(); });
  Scenes::Register(scenes::kCreate, [](Scene) { BuildCreateScene(); });
  Scenes::Register(scenes::kSetting, [](Scene) { BuildSettingScene(); });
  Scenes::Register(scenes::kDead, [](Scene) { BuildDeadScene(); });
  // Before the menus: the battle's own "game" replaces their stand-in.
  battle::RegisterBattleContent();
  menus::RegisterMenuScenes();
}

}  // namespace pa::content
