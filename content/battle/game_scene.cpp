// The Battle scene "game": a fenced meadow larger than the screen, three spawn points, the game
// manager with its room connection, the camera that follows the player in the portrait design
// shape, and the screen layer with name plates, floating logs, the movement panel, the return
// and auto buttons and the dialog that explains a lost room.

#include <cmath>
#include <string>

#include "content/art/art_catalogue.h"
#include "content/battle/fight_scene_kit.h"
#include "content/battle/register_battle.h"
#include "content/ui/ui_kit.h"
#include "game/battle/game_manager.h"
#include "game/battle/net/network_manager.h"
#include "game/battle/objects/field_bounds.h"
#include "game/battle/view/camera_manager.h"
#include "platform/engine.h"

namespace pa::content::battle {
namespace {

using ui::MakeLabel;
using ui::MakeSprite;

constexpr const char* kGameScene = "game";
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

void BuildScreen(GameManager& game) {
  Transform* c = BuildFightCanvas(game);
  Image* header =
      MakeSprite("Header", c, art::paths::kPanelDark, {0, 0}, {360, 96}, {1, 1, 1, 0.85f});
  header->SetRaycastTarget(false);
  AnchorAt(header->gameObject(), {0.5f, 1}, {0, -24});
  MakeLabel("Title", header->transform(), "バトル", 46, {0, 2}, {340, 90}, ui::kGold)
      ->SetBold(true);
  AddFightButtons(c, game);
}

void BuildGameScene() {
  GameObject* cameraObject = BuildFollowCamera(kBeyondFence, {0, 0});
  Transform* field = GameObject::Create("Field")->transform();
  // Grass over the field and a little beyond, so the fence stands on it.
  TileGround(field, art::paths::kGround, kField, kGroundOrder);
  BuildFence(field);
  field->gameObject()->AddComponent<FieldBounds>()->area = kField;

  GameObject* managerObject = GameObject::Create("GameManager");
  managerObject->AddComponent<NetworkManager>();
  auto* game = managerObject->AddComponent<GameManager>();
  game->GameMode = GameManager::Mode::Battle;
  game->CameraManager = cameraObject->GetComponent<CameraManager>();
  game->resporn = {{-3, 3.5f}, {3, 3.5f}, {0, -4}};
  BuildScreen(*game);
}

}  // namespace

void RegisterGameScene() {
  Scenes::Register(kGameScene, [](Scene) { BuildGameScene(); });
}

}  // namespace pa::content::battle
