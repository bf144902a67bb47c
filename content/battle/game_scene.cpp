// The Battle scene "game": a fenced meadow larger than the screen, three spawn points, the game
// manager with its room connection, the camera that follows the player in the portrait design
// shape, and the screen layer with name plates, floating logs, the movement panel, the return
// and auto buttons and the dialog that explains a lost room.

#include <cmath>
#include <string>

#include "content/art/art_catalogue.h"
#include "content/battle/movement_panel.h"
#include "content/battle/register_battle.h"
#include "content/menus/build_menus.h"
#include "content/ui/ui_kit.h"
#include "game/battle/game_manager.h"
#include "game/battle/net/network_manager.h"
#include "game/battle/objects/field_bounds.h"
#include "game/battle/view/camera_manager.h"
#include "game/battle/view/light_update.h"
#include "game/battle/view/name_plate_manager.h"
#include "game/battle/view/screen_log_manager.h"
#include "game/ui/dialog.h"
#include "game/ui/stable_aspect.h"
#include "platform/engine.h"

namespace pa::content::battle {
namespace {

using ui::MakeButton;
using ui::MakeLabel;
using ui::MakeSprite;
using ui::MakeStretched;
using ui::RectOf;

constexpr const char* kGameScene = "game";
// Where a character may stand, in world units; the fence stands just outside.
constexpr Rect kField{-5.5f, -7.5f, 11, 15};
// 160 design pixels per unit: the screen shows 5.6 x 10 units of the field, so a fight reads
// on a phone and the field is larger than the screen both ways.
constexpr float kPixelsPerUnit = 160;
constexpr Color kBeyondFence{0.13f, 0.22f, 0.17f, 1};
constexpr int kGroundOrder = -100;
constexpr int kFenceOrder = -50;

SpriteRenderer* Place(const char* name, Transform* parent, const SpriteRef& sprite, Vector2 at,
                      int order) {
  GameObject* o = GameObject::Create(name, parent);
  o->transform()->SetPosition({at.x, at.y, 0});
  auto* r = o->AddComponent<SpriteRenderer>();
  r->SetSprite(sprite);
  r->SetSortingOrder(order);
  return r;
}

// Grass over the field and a little beyond, so the fence stands on it.
void BuildGround(Transform* field) {
  const SpriteRef tile = Resources::LoadSprite(art::paths::kGround);
  if (!tile) return;
  const Vector2 size = tile->worldSize();
  const float left = kField.xMin() - 1, bottom = kField.yMin() - 1;
  const int across = static_cast<int>(std::ceil((kField.width + 2) / size.x));
  const int up = static_cast<int>(std::ceil((kField.height + 2) / size.y));
  for (int y = 0; y < up; ++y)
    for (int x = 0; x < across; ++x)
      Place("Ground", field, tile,
            {left + (static_cast<float>(x) + 0.5f) * size.x,
             bottom + (static_cast<float>(y) + 0.5f) * size.y},
            kGroundOrder);
}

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
    Place("FenceTop", field, barrier, {x, top}, kFenceOrder);
    Place("FenceBottom", field, barrier, {x, bottom}, -kFenceOrder);  // in front of the players
  }
  const int up = static_cast<int>(std::ceil((top - bottom) / w));
  for (int i = 0; i <= up; ++i) {
    const float y = bottom + static_cast<float>(i) * (top - bottom) / static_cast<float>(up);
    for (float x : {left, right}) {
      SpriteRenderer* post = Place("FenceSide", field, barrier, {x, y}, kFenceOrder);
      post->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    }
  }
}

GameObject* BuildCamera() {
  GameObject* cameraObject = GameObject::Create("Main Camera");
  cameraObject->SetTag("MainCamera");
  cameraObject->transform()->SetPosition({0, 0, -10});
  auto* camera = cameraObject->AddComponent<Camera>();
  camera->SetBackgroundColor(kBeyondFence);
  cameraObject->AddComponent<StableAspect>()->pixelPerUnit = kPixelsPerUnit;
  cameraObject->AddComponent<CameraManager>();
  GameObject* light = GameObject::Create("Light", cameraObject->transform());
  light->AddComponent<Light>();
  light->AddComponent<LightUpdate>();
  return cameraObject;
}

// A corner-anchored element: `corner` is (0|1, 0|1), `offset` goes inwards from it.
void Anchor(GameObject* object, Vector2 corner, Vector2 offset) {
  RectTransform* r = RectOf(object);
  const Vector2 size = r->sizeDelta();
  r->Place(corner, corner, corner, offset, size);
}

void BuildScreen(GameManager& game) {
  GameObject* canvas = GameObject::CreateUI("Canvas");
  canvas->AddComponent<Canvas>();
  Transform* c = canvas->transform();

  game.NamePlateManager = MakeStretched("NamePlates", c)->AddComponent<NamePlateManager>();
  game.ScreenLogManager = MakeStretched("Logs", c)->AddComponent<ScreenLogManager>();
  BuildMovementPanel(*c);

  Image* header =
      MakeSprite("Header", c, art::paths::kPanelDark, {0, 0}, {360, 96}, {1, 1, 1, 0.85f});
  header->SetRaycastTarget(false);
  Anchor(header->gameObject(), {0.5f, 1}, {0, -24});
  MakeLabel("Title", header->transform(), "バトル", 46, {0, 2}, {340, 90}, ui::kGold)
      ->SetBold(true);

  Image* back =
      MakeButton("ReturnButton", c, art::paths::kButtonBlue, "もどる", 40, {0, 0}, {220, 104});
  Anchor(back->gameObject(), {0, 1}, {28, -22});
  game.returnButton = back;

  Image* autoButton = MakeSprite("AutoButton", c, art::paths::kRoundButtonRed, {0, 0}, {190, 190});
  autoButton->SetType(Image::Type::Simple);
  autoButton->SetPreserveAspect(true);
  MakeLabel("Label", autoButton->transform(), "AUTO", 44, {0, 4}, {190, 80})->SetBold(true);
  Anchor(autoButton->gameObject(), {1, 0}, {-40, 330});
  game.autoButton = autoButton;

  game.dialog = menus::BuildDialog(c);
}

void BuildGameScene() {
  GameObject* cameraObject = BuildCamera();
  Transform* field = GameObject::Create("Field")->transform();
  BuildGround(field);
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
