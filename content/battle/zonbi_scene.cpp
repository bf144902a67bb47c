// The Zonbi scene "zonbi": three rooms of a ruined yard at night, parted by walls whose gates
// keys open; power keys, the healing machine and the reward chest; the game manager in Zonbi
// mode with its room connection; the camera that follows the player with a lamp of its own;
// the screen with name plates, floating logs, the movement panel, the buttons and the Zonbi
// status panel with its buy panel.

#include <cmath>
#include <string>

#include "content/art/art_catalogue.h"
#include "content/battle/fight_scene_kit.h"
#include "content/battle/register_battle.h"
#include "content/battle/zonbi_map.h"
#include "content/ui/ui_kit.h"
#include "game/battle/game_manager.h"
#include "game/battle/net/network_manager.h"
#include "game/battle/objects/field_object.h"
#include "game/battle/objects/field_walls.h"
#include "game/battle/view/zonbi_info.h"
#include "game/ui/tween_canvas_group.h"
#include "game/ui/tween_scale.h"
#include "platform/engine.h"

namespace pa::content::battle {
namespace {

using ui::MakeButton;
using ui::MakeLabel;
using ui::MakeSprite;
using ui::MakeStretched;
using namespace zonbi;

constexpr const char* kZonbiScene = "zonbi";
constexpr Color kNight{0.06f, 0.08f, 0.10f, 1};
constexpr Color kGroundTint{0.46f, 0.52f, 0.58f, 1};  // moonlight on the grass
constexpr Color kLamp{1.0f, 0.85f, 0.55f, 1};
constexpr Color kBlood{0.86f, 0.20f, 0.16f, 1};

// A wall of pieces along a box; the zombies walk round it and the player cannot cross it.
GameObject* Wall(const char* name, Transform* parent, Rect box, const char* art) {
  GameObject* wall = GameObject::Create(name, parent);
  wall->transform()->SetPosition({box.center().x, box.center().y, 0});
  // Set before the picture is looked up, so a wall whose sprite is missing still blocks the
  // zombies. The object sits at the box's centre, which lets the bare size describe the box.
  wall->AddComponent<NavMeshObstacle2D>()->SetSize(box.size());
  const SpriteRef look = Resources::LoadSprite(art);
  if (!look) return wall;
  const float piece = look->worldSize().x;
  // A square box counts as lying, so its pieces run along x and stay unturned.
  const bool upright = box.height > box.width;
  const float length = upright ? box.height : box.width;
  // Rounds to the nearest whole number of pieces, and the floor of 1 keeps a short box from
  // dividing by zero below. With pieces 1.2 wide, a wall 5 long gives 4.17, so 4 pieces of 1.25
  // each.
  const int pieces = std::max(1, static_cast<int>(std::lround(length / piece)));
  for (int i = 0; i < pieces; ++i) {
    // Centre of piece i, measured from the middle of the wall: for length 5 in 4 pieces these are
    // -1.875, -0.625, 0.625 and 1.875.
    const float along =
        -length / 2 + (static_cast<float>(i) + 0.5f) * length / static_cast<float>(pieces);
    // The place includes the box's centre, so it is a field position and not an offset from the
    // wall object. Each piece takes its order from its own y, so a character beside an upright
    // wall is sorted against the piece next to it.
    SpriteRenderer* r = PlaceSprite(
        "Piece", wall->transform(), look,
        {box.center().x + (upright ? 0 : along), box.center().y + (upright ? along : 0)},
        DepthOrder(box.center().y + (upright ? along : 0)));
    if (upright) r->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    // Stretches each piece to close the gaps left by rounding, 1.25 / 1.2 in the example. Local x
    // runs along the wall even after the quarter turn; the thickness drawn stays the sprite's own.
    r->transform()->SetLocalScale({length / static_cast<float>(pieces) / piece, 1, 1});
  }
  return wall;
}

void BuildWalls(Transform* field) {
  const float t = kWallThickness;
  const char* wall = art::paths::kWall;
  // The outer walls lie wholly outside kField, so the rooms keep their full size. South and north
  // are longer by one thickness at each end, from -6.6 to 6.6, and fill the corners that west and
  // east leave open.
  Wall("WallSouth", field, {kField.xMin() - t, kField.yMin() - t, kField.width + 2 * t, t}, wall);
  Wall("WallNorth", field, {kField.xMin() - t, kField.yMax(), kField.width + 2 * t, t}, wall);
  Wall("WallWest", field, {kField.xMin() - t, kField.yMin(), t, kField.height}, wall);
  Wall("WallEast", field, {kField.xMax(), kField.yMin(), t, kField.height}, wall);
  for (float y : kWallRows) {
    // Half of what the gate leaves: (12 - 2) / 2 = 5, so the two parts span -6 to -1 and 1 to 6.
    // The barrier of the matching key fills -1 to 1.
    const float side = (kField.width - kGateWidth) / 2;
    Wall("RoomWall", field, {kField.xMin(), y - t / 2, side, t}, wall);
    Wall("RoomWall", field, {kField.xMax() - side, y - t / 2, side, t}, wall);
  }
  for (const Rect& block : kBlocks)
    Wall("Block", field, block, block.width == block.height ? art::paths::kCrate : wall);
}

// A lamp that shows an object is powered; off until the object says so.
Light* Lamp(Transform* parent, float range) {
  GameObject* o = GameObject::Create("Lamp", parent);
  auto* light = o->AddComponent<Light>();
  light->SetRange(range);
  light->SetColor(kLamp);
  light->SetIntensity(1.4f);
  return light;
}

// Swaps the object's picture for its lit one while its lamp is on.
class LitSprite : public Component {
 public:
  Handle<SpriteRenderer> renderer;
  Handle<Light> lamp;
  SpriteRef dark, lit;
  void LateUpdate() override {
    SpriteRenderer* r = renderer.get();
    Light* l = lamp.get();
    if (r && l) r->SetSprite(l->enabled() ? lit : dark);
  }
};

// Builds what the object shows according to its type, then copies the table's entry into its
// FieldObject. Pictures that are children get the spot's field position, as the pieces of a wall
// do.
void BuildFieldObject(Transform* field, const FieldSpot& spot) {
  GameObject* o = GameObject::Create(spot.name, field);
  o->transform()->SetPosition({spot.at.x, spot.at.y, 0});
  const int order = DepthOrder(spot.at.y);
  switch (spot.type) {
    case FieldObject::Type::FieldKey: {
      // The key and its room's gate are the object's children: buying the key takes both.
      PlaceSprite("Key", o->transform(), Resources::LoadSprite(art::paths::kKey), spot.at, order);
      // Picks the wall row north of the key: y 5.15 lies below 6 and gives row 6, y 17.15 gives
      // row 18. This only tells two rows apart, so a third row in kWallRows needs a new choice
      // here.
      const float gate = spot.at.y < kWallRows[0] ? kWallRows[0] : kWallRows[1];
      // Made by Wall, so a closed gate is an obstacle for the zombies too, for as long as the
      // barrier exists.
      Wall("Barrier", o->transform(),
           {-kGateWidth / 2, gate - kWallThickness / 2, kGateWidth, kWallThickness},
           art::paths::kBarrier);
      break;
    }
    case FieldObject::Type::PowerKey:
      o->AddComponent<SpriteRenderer>()->SetSprite(Resources::LoadSprite(art::paths::kPowerKey));
      o->GetComponent<SpriteRenderer>()->SetSortingOrder(order);
      Lamp(o->transform(), 5);
      break;
    case FieldObject::Type::Cola: {
      auto* r = o->AddComponent<SpriteRenderer>();
      r->SetSortingOrder(order);
      auto* look = o->AddComponent<LitSprite>();
      look->renderer = r;
      look->dark = Resources::LoadSprite(art::paths::kHealingMachine);
      look->lit = Resources::LoadSprite(art::paths::kHealingMachineLit);
      // Gives the machine a picture at once, without waiting for the first LateUpdate.
      r->SetSprite(look->dark);
      look->lamp = Lamp(o->transform(), 3.5f);
      o->AddComponent<NavMeshObstacle2D>()->SetSize({0.8f, 0.5f});
      break;
    }
    case FieldObject::Type::Drop:
      PlaceSprite("Chest", o->transform(), Resources::LoadSprite(art::paths::kChest), spot.at,
                  order);
      break;
  }
  auto* f = o->AddComponent<FieldObject>();
  f->type = spot.type;
  f->KeyID = spot.keyID;
  f->Name = spot.name;
  f->point = spot.point;
  f->PowerKeyCount = spot.powerKeyCount;
}

// One root carries the walking surface, and the walls and objects are built beneath it. The
// surface takes the zombies' own body radius, so the two must change together.
void BuildField() {
  Transform* field = GameObject::Create("Field")->transform();
  auto* surface = field->gameObject()->AddComponent<NavMeshSurface2D>();
  surface->SetArea(kField);
  surface->SetCellSize(kCellSize);
  surface->SetAgentRadius(kBodyRadius);
  field->gameObject()->AddComponent<FieldWalls>();
  TileGround(field, art::paths::kGroundZonbi, kField, kGroundOrder, kGroundTint);
  BuildWalls(field);
  for (const FieldSpot& spot : kFieldObjects)
    BuildFieldObject(field, spot);
}

// A caption over its figure: light on the dark bar (well past 4.5 : 1) and large enough for a
// phone, as the figure it names.
constexpr Color kStatCaption{0.86f, 0.82f, 0.74f, 1};

Text* Stat(Transform* bar, const char* name, const char* caption, float x) {
  MakeLabel(std::string(name) + "Label", bar, caption, 32, {x, 26}, {180, 40}, kStatCaption);
  Text* value = MakeLabel(name, bar, "0", 44, {x, -18}, {180, 56}, ui::kPaper);
  value->SetBold(true);
  return value;
}

ZonbiInfo* BuildStatusPanel(Transform* c) {
  GameObject* root = MakeStretched("ZonbiInfo", c);
  root->SetActive(false);
  Transform* r = root->transform();
  auto* info = root->AddComponent<ZonbiInfo>();

  // At the panel art's own strength (barely see-through), so zombies walking under it hardly
  // change what its captions stand on.
  Image* bar = MakeSprite("Status", r, art::paths::kPanelDark, {0, 0}, {600, 120});
  bar->SetRaycastTarget(false);
  AnchorAt(bar->gameObject(), {1, 1}, {-24, -22});
  Transform* b = bar->transform();
  info->life = Stat(b, "Life", "ライフ", -200);
  info->stage = Stat(b, "Stage", "ステージ", -10);
  info->point = Stat(b, "Point", "ポイント", 190);

  Image* frame = MakeSprite("HPFrame", r, art::paths::kGaugeFrame, {0, 0}, {600, 40});
  frame->SetRaycastTarget(false);
  AnchorAt(frame->gameObject(), {1, 1}, {-24, -142});
  Image* gauge = MakeSprite("HP", frame->transform(), art::paths::kGaugeFill, {0, 0}, {588, 28},
                            {0.9f, 0.25f, 0.2f, 1});
  gauge->SetType(Image::Type::Filled);
  gauge->SetFillMethod(Image::FillMethod::Horizontal);
  gauge->SetFillAmount(1);
  gauge->SetRaycastTarget(false);
  info->hpGauge = gauge;

  Text* countdown = MakeLabel("Countdown", r, "10", 180, {0, 330}, {600, 220}, ui::kGold);
  countdown->SetBold(true);
  info->time = countdown;
  Text* end = MakeLabel("GameOver", r, "GAME OVER", 120, {0, 240}, {880, 180}, kBlood);
  end->SetBold(true);
  end->gameObject()->SetActive(false);
  info->gameend = end;

  // The buy panel rises over the movement panel when the player stands at something.
  Image* panel = MakeSprite("BuyPanel", r, art::paths::kPanel, {0, -180}, {620, 250});
  panel->SetRaycastTarget(false);
  Transform* p = panel->transform();
  info->keyTitle = MakeLabel("Title", p, "", 42, {0, 70}, {580, 60}, ui::kInk);
  info->keyTitle->SetBold(true);
  MakeLabel("PriceLabel", p, "ポイント", 28, {-160, 8}, {200, 40}, ui::kMuted);
  info->keyPoint = MakeLabel("Price", p, "0", 46, {-160, -36}, {200, 60}, ui::kInk);
  info->keyPoint->SetBold(true);
  MakeButton("BuyButton", p, art::paths::kButtonYellow, "買う", 52, {120, -40}, {300, 120});
  auto* grow = panel->gameObject()->AddComponent<TweenScale>();
  grow->target = panel->gameObject();
  grow->animationTime = 0.18f;
  grow->from = {0.6f, 0.6f, 1};
  grow->to = {1, 1, 1};
  panel->gameObject()->AddComponent<CanvasGroup>();
  auto* fade = panel->gameObject()->AddComponent<TweenCanvasGroup>();
  fade->target = panel->gameObject();
  fade->animationTime = 0.18f;
  fade->from = 0;
  fade->to = 1;
  info->tweenBuy = panel->gameObject()->AddComponent<TweenAnimation>();
  // The panel's own image is no button: the first image below it is the buy button.
  info->buyButton = panel->gameObject();
  root->SetActive(true);
  return info;
}

void BuildScreen(GameManager& game) {
  Transform* c = BuildFightCanvas(game);
  BuildStatusPanel(c);
  AddFightButtons(c, game);
}

void BuildZonbiScene() {
  BuildFollowCamera(kNight, {0, -3});
  BuildField();
  GameObject* managerObject = GameObject::Create("GameManager");
  managerObject->AddComponent<NetworkManager>();
  // The mode and the spawn points are set before the screen is built, because BuildScreen hands
  // this manager on to the canvas and the buttons.
  auto* game = managerObject->AddComponent<GameManager>();
  game->GameMode = GameManager::Mode::Zonbi;
  game->resporn.assign(std::begin(kPlayerSpawns), std::end(kPlayerSpawns));
  BuildScreen(*game);
}

}  // namespace

void RegisterZonbiScene() {
  // Only hands over the builder; the objects come into being when the engine calls it for the
  // scene.
  Scenes::Register(kZonbiScene, [](Scene) { BuildZonbiScene(); });
}

}  // namespace pa::content::battle
