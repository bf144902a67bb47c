// The fenced fight scenes "game" (Battle) and "event" (Event): a field larger than the screen,
// three spawn points, the game manager of the mode with its room connection, the camera that
// follows the player in the portrait design shape, and the screen layer with name plates,
// floating logs, the movement panel, the return and auto buttons, the dialog that explains a
// lost room and, in Event mode, the boss's shared hit points.

#include <array>
#include <cmath>
#include <string>

#include "content/art/art_catalogue.h"
#include "content/battle/fight_scene_kit.h"
#include "content/battle/register_battle.h"
#include "content/ui/ui_kit.h"
#include "game/battle/game_manager.h"
#include "game/battle/net/network_manager.h"
#include "game/battle/objects/field_bounds.h"
#include "game/battle/view/boss_hp_gauge.h"
#include "game/battle/view/camera_manager.h"
#include "platform/engine.h"

namespace pa::content::battle {
namespace {

using ui::MakeLabel;
using ui::MakeSprite;

// What sets one fenced fight scene apart from the other.
struct FightScene {
  const char* name;
  GameManager::Mode mode;
  const char* title;
  const char* ground;
  std::array<Vector2, 3> resporn;
};
constexpr FightScene kBattle{"game",
                             GameManager::Mode::Battle,
                             "バトル",
                             art::paths::kGround,
                             {{{-3, 3.5f}, {3, 3.5f}, {0, -4}}}};
// Within a sword's reach of the boss's flank (it stands at (0, 2.6)), facing it: an event
// player is in the fight from the first swing.
constexpr FightScene kEvent{"event",
                            GameManager::Mode::Event,
                            "イベント",
                            art::paths::kGroundEvent,
                            {{{1.3f, 2.6f}, {1.2f, 2.0f}, {1.2f, 3.2f}}}};
// Where a character may stand, in world units; the fence stands just outside.
constexpr Rect kField{-5.5f, -7.5f, 11, 15};
constexpr Color kBeyondFence{0.13f, 0.22f, 0.17f, 1};
constexpr int kGroundOrder = -100;
constexpr int kFenceOrder = -50;

// Barricades all round, the players' edge of the world.
void BuildFence(Transform* field) {
  const SpriteRef barrier = Resources::LoadSprite(art::paths::kBarrier);
  if (!barrier) return;
  const float w = barrier->worldSize().x;
  const float top = kField.yMax() + 0.7f, bottom = kField.yMin() - 0.5f;
  const float left = kField.xMin() - 0.5f, right = kField.xMax() + 0.5f;
  const int across = static_cast<int>(std::ceil((right - left) / w));
  for (int i = 0; i < across; ++i) {
    const float x =
        left + (static_cast<float>(i) + 0.5f) * (right - left) / static_cast<float>(across);
    PlaceSprite("FenceTop", field, barrier, {x, top}, kFenceOrder);
    PlaceSprite("FenceBottom", field, barrier, {x, bottom},
                -kFenceOrder);  // in front of the players
  }
  const int up = static_cast<int>(std::ceil((top - bottom) / w));
  for (int i = 0; i <= up; ++i) {
    const float y = bottom + static_cast<float>(i) * (top - bottom) / static_cast<float>(up);
    for (float x : {left, right}) {
      SpriteRenderer* post = PlaceSprite("FenceSide", field, barrier, {x, y}, kFenceOrder);
      post->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    }
  }
}

// The shared hit points under the title, where every player looks.
void BuildBossGauge(Transform* c) {
  const HpBar bar = MakeHpBar(c, "BossHp", {620, 56}, {0.9f, 0.2f, 0.2f, 1}, 32);
  AnchorAt(bar.frame, {0.5f, 1}, {0, -132});
  // On the canvas, which stays active, so it can show the frame once the boss is there.
  auto* gauge = c->gameObject()->AddComponent<BossHpGauge>();
  gauge->gauge = bar.fill;
  gauge->hpText = bar.text;
  gauge->frame = bar.frame;
}

void BuildScreen(GameManager& game, const FightScene& scene) {
  Transform* c = BuildFightCanvas(game);
  Image* header =
      MakeSprite("Header", c, art::paths::kPanelDark, {0, 0}, {360, 96}, {1, 1, 1, 0.85f});
  header->SetRaycastTarget(false);
  AnchorAt(header->gameObject(), {0.5f, 1}, {0, -24});
  MakeLabel("Title", header->transform(), scene.title, 46, {0, 2}, {340, 90}, ui::kGold)
      ->SetBold(true);
  if (scene.mode == GameManager::Mode::Event) BuildBossGauge(c);
  AddFightButtons(c, game);
}

void BuildGameScene(const FightScene& scene) {
  GameObject* cameraObject = BuildFollowCamera(kBeyondFence, {0, 0});
  Transform* field = GameObject::Create("Field")->transform();
  // Grass over the field and a little beyond, so the fence stands on it.
  TileGround(field, scene.ground, kField, kGroundOrder);
  BuildFence(field);
  field->gameObject()->AddComponent<FieldBounds>()->area = kField;

  GameObject* managerObject = GameObject::Create("GameManager");
  managerObject->AddComponent<NetworkManager>();
  auto* game = managerObject->AddComponent<GameManager>();
  game->GameMode = scene.mode;
  game->CameraManager = cameraObject->GetComponent<CameraManager>();
  game->resporn.assign(scene.resporn.begin(), scene.resporn.end());
  BuildScreen(*game, scene);
}

}  // namespace

void RegisterGameScene() {
  for (const FightScene* scene : {&kBattle, &kEvent})
    Scenes::Register(scene->name, [scene](Scene) { BuildGameScene(*scene); });
}

}  // namespace pa::content::battle
