/*
 * Registers and builds the screen shown when the game's data cannot be opened. Registration stores
 * the texts inside the scene's callback, and the build lays them out on a panel and gives the
 * full-screen image to the component as its tap area.
 */
#include "content/scenes/startup_problem_scene.h"

#include "content/art/art_catalogue.h"
#include "content/ui/ui_kit.h"
#include "game/app/startup_problem_scene.h"

namespace pa::content {
namespace {

constexpr Color kNightRed{0.22f, 0.07f, 0.10f, 1};
constexpr Color kWarning{0.70f, 0.16f, 0.10f, 1};

void Build(const StartupProblemText& text) {
  GameObject* canvas = ui::MakeCanvas("Canvas");
  // Remains a ray target, while the panel and the labels are not, so a tap on the panel also lands
  // here.
  Image* screen = ui::MakeFullScreenImage("Screen", canvas->transform(), kNightRed);
  Image* panel =
      ui::MakeSprite("Panel", canvas->transform(), art::paths::kPanel, {0, 60}, {820, 1060});
  panel->SetRaycastTarget(false);
  Transform* p = panel->transform();
  ui::MakeLabel("Headline", p, "ゲームのデータを開けません", 44, {0, 420}, {740, 90}, kWarning)
      ->SetBold(true);
  ui::MakeLabel("Reason", p, text.reason, 36, {0, 260}, {740, 200}, ui::kInk);
  ui::MakeLabel("PathLabel", p, "ファイル", 30, {0, 120}, {740, 50}, ui::kMuted);
  ui::MakeLabel("Path", p, text.path, 28, {0, 30}, {740, 130}, ui::kInk);
  ui::MakeLabel("Advice", p, text.advice, 32, {0, -200}, {720, 340}, ui::kInk);
  ui::MakeLabel("Hint", canvas->transform(), "タップで終了", 44, {0, -620}, {860, 100});
  GameObject::Create("StartupProblemScene")->AddComponent<StartupProblemScene>()->screen = screen;
}

}  // namespace

void RegisterStartupProblemScene(StartupProblemText text) {
  // The callback owns the moved text, so the caller's strings need not outlive this call and the
  // scene can be built more than once.
  Scenes::Register(kStartupProblemScene, [text = std::move(text)](Scene) { Build(text); });
}

}  // namespace pa::content
