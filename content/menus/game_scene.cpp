// The scenes "game" and "zonbi" while the battles have none of their own: each takes the cover
// down, says the battle is coming, and leads back to the menu, so a player who taps Battle is
// never stuck.

#include <string>

#include "content/art/art_catalogue.h"
#include "content/menus/build_menus.h"
#include "content/ui/ui_kit.h"
#include "game/app/app_manager.h"
#include "game/app/load_manager.h"
#include "game/app/scene_manager.h"
#include "game/ui/touch_event_sender.h"
#include "platform/engine.h"

namespace pa::content::menus {
namespace {

constexpr const char* kGameScene = "game";
constexpr const char* kZonbiScene = "zonbi";
constexpr const char* kMenuScene = "setting";

class ComingBattle : public Component {
 public:
  Handle<Image> backButton;

  void Start() override {
    if (AppManager* app = AppManager::Instance(); app && app->LoadManager)
      app->LoadManager->SetLoading(false);
    if (auto* sender = Lattice::Input::InputExtensions::OnTouchEvent(backButton.get()))
      sender->clickEvent.Add([](Lattice::Input::TouchEventArgs) { Leave(); });
  }

 private:
  static void Leave() {
    AppManager* app = AppManager::Instance();
    if (!app || !app->LoadManager || app->LoadManager->loading) return;
    app->LoadManager->SetLoading(true, [] {
      if (AppManager* a = AppManager::Instance())
        a->SceneManager->LoadScene(kMenuScene, nullptr, LoadSceneMode::Single);
    });
  }
};

void BuildGameScene(const char* title) {
  GameObject* canvas = ui::MakeStretched("Canvas", nullptr);
  canvas->AddComponent<Canvas>();
  Image* sky =
      ui::MakeSprite("Background", canvas->transform(), art::paths::kGround, {0, 0}, {0, 0});
  sky->rectTransform()->Stretch();
  sky->SetType(Image::Type::Tiled);
  sky->SetRaycastTarget(false);
  Image* card =
      ui::MakeSprite("Card", canvas->transform(), art::paths::kPanel, {0, 120}, {760, 420});
  card->SetRaycastTarget(false);
  ui::MakeLabel("Title", card->transform(), title, 64, {0, 90}, {700, 90}, ui::kInk)->SetBold(true);
  ui::MakeLabel("Message", card->transform(), "バトルは準備中です", 46, {0, -20}, {700, 80},
                ui::kInk);
  Image* back = ui::MakeButton("BackButton", canvas->transform(), art::paths::kButtonBlue,
                               "メニューへ戻る", 44, {0, -300}, {520, 130});
  GameObject::Create("ComingBattle")->AddComponent<ComingBattle>()->backButton = back;
}

}  // namespace

void RegisterMenuScenes() {
  // The battle scenes register their own "game" once they exist; theirs wins.
  if (!Scenes::IsRegistered(kGameScene))
    Scenes::Register(kGameScene, [](Scene) { BuildGameScene("Battle"); });
  if (!Scenes::IsRegistered(kZonbiScene))
    Scenes::Register(kZonbiScene, [](Scene) { BuildGameScene("Zonbi"); });
}

}  // namespace pa::content::menus
