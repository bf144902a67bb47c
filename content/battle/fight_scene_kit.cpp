/*
 * Builds the parts that fight scenes share, in the world and on the screen. PlaceSprite puts one
 * sprite on the field, and TileGround calls it once per tile. On the screen side, BuildFightCanvas
 * comes first, a scene then adds its own panels, and AddFightButtons comes last, because later
 * children of a canvas draw over earlier ones. Both store what they make in the GameManager they
 * are given, so it must exist before the screen is built.
 */
#include "content/battle/fight_scene_kit.h"

#include <cmath>

#include "content/art/art_catalogue.h"
#include "content/battle/movement_panel.h"
#include "content/menus/build_menus.h"
#include "content/ui/ui_kit.h"
#include "game/battle/game_manager.h"
#include "game/battle/view/auto_button_look.h"
#include "game/battle/view/camera_manager.h"
#include "game/battle/view/light_update.h"
#include "game/battle/view/name_plate_manager.h"
#include "game/battle/view/own_hp_gauge.h"
#include "game/battle/view/screen_log_manager.h"
#include "game/ui/dialog.h"
#include "game/ui/stable_aspect.h"

namespace pa::content::battle {

SpriteRenderer* PlaceSprite(const char* name, Transform* parent, const SpriteRef& sprite,
                            Vector2 at, int order, Color tint) {
  GameObject* o = GameObject::Create(name, parent);
  // World position, not local: an offset of the parent does not shift the sprite from `at`.
  o->transform()->SetPosition({at.x, at.y, 0});
  auto* r = o->AddComponent<SpriteRenderer>();
  r->SetSprite(sprite);
  r->SetSortingOrder(order);
  r->SetColor(tint);
  return r;
}

void TileGround(Transform* field, const char* tile, Rect area, int order, Color tint) {
  const SpriteRef sprite = Resources::LoadSprite(tile);
  // Without a sprite there is no tile size to divide by, so the field stays bare.
  if (!sprite) return;
  const Vector2 size = sprite->worldSize();
  const float left = area.xMin() - 1, bottom = area.yMin() - 1;
  // Rounded up, so the last tile may reach past the margin but never short of it. An area 11 wide
  // with tiles 2 wide gives ceil(13 / 2) = 7 columns, 14 units in all.
  const int across = static_cast<int>(std::ceil((area.width + 2) / size.x));
  const int up = static_cast<int>(std::ceil((area.height + 2) / size.y));
  for (int y = 0; y < up; ++y)
    for (int x = 0; x < across; ++x)
      PlaceSprite("Ground", field, sprite,
                  {left + (static_cast<float>(x) + 0.5f) * size.x,
                   bottom + (static_cast<float>(y) + 0.5f) * size.y},
                  order, tint);
}

GameObject* BuildFollowCamera(Color background, Vector2 start) {
  GameObject* cameraObject = GameObject::Create("Main Camera");
  cameraObject->SetTag("MainCamera");
  // Ten units back from the sprites, which PlaceSprite leaves at z 0.
  cameraObject->transform()->SetPosition({start.x, start.y, -10});
  auto* camera = cameraObject->AddComponent<Camera>();
  camera->SetBackgroundColor(background);
  cameraObject->AddComponent<StableAspect>()->pixelPerUnit = kFightPixelsPerUnit;
  cameraObject->AddComponent<CameraManager>();
  // A child of the camera, so the light travels with it.
  GameObject* light = GameObject::Create("Light", cameraObject->transform());
  light->AddComponent<Light>();
  light->AddComponent<LightUpdate>();
  return cameraObject;
}

void AnchorAt(GameObject* object, Vector2 corner, Vector2 offset) {
  // The cast is unchecked: the object must be a UI element with a RectTransform. One point serves
  // as both anchors and pivot, so corner (0, 1) with offset (28, -22) leaves the element's own top
  // left corner 28 right of and 22 below its parent's. The size is kept.
  auto* r = static_cast<RectTransform*>(object->transform());
  r->Place(corner, corner, corner, offset, r->sizeDelta());
}

Transform* BuildFightCanvas(GameManager& game) {
  Transform* c = ui::MakeCanvas("Canvas")->transform();
  game.NamePlateManager = ui::MakeStretched("NamePlates", c)->AddComponent<NamePlateManager>();
  game.ScreenLogManager = ui::MakeStretched("Logs", c)->AddComponent<ScreenLogManager>();
  BuildMovementPanel(*c);
  return c;
}

HpBar MakeHpBar(Transform* c, const char* name, Vector2 size, Color fillTint, int fontSize) {
  Image* frame = ui::MakeSprite(name, c, art::paths::kGaugeFrame, {0, 0}, size, {1, 1, 1, 0.95f});
  frame->SetRaycastTarget(false);
  // The fill leaves 8 units of frame at each side and 7 above and below: a 300 x 44 bar gets a 284
  // x 30 fill.
  Image* fill = ui::MakeSprite("Gauge", frame->transform(), art::paths::kGaugeFill, {0, 0},
                               {size.x - 16, size.y - 14}, fillTint);
  fill->SetType(Image::Type::Filled);
  fill->SetFillMethod(Image::FillMethod::Horizontal);
  fill->SetRaycastTarget(false);
  Text* text =
      ui::MakeLabel("HpText", frame->transform(), "", fontSize, {0, 2}, {size.x - 20, size.y - 6});
  text->SetBold(true);
  // Whatever shows the frame again must sit on another object, since components of an inactive
  // object get no updates.
  frame->gameObject()->SetActive(false);
  return {frame->gameObject(), fill, text};
}

namespace {

// The local character's hit points under the return button, out of the way of the event
// boss's gauge across the top.
void BuildOwnHpGauge(Transform* c) {
  const HpBar bar = MakeHpBar(c, "OwnHp", {300, 44}, {0.3f, 0.85f, 0.35f, 1}, 26);
  // The return button ends 22 + 104 = 126 units below the top edge, so 84 units stay free above
  // this bar.
  AnchorAt(bar.frame, {0, 1}, {28, -210});
  // On the canvas, which stays active, so it can show the frame once the character is there.
  auto* gauge = c->gameObject()->AddComponent<OwnHpGauge>();
  gauge->gauge = bar.fill;
  gauge->hpText = bar.text;
  gauge->frame = bar.frame;
}

}  // namespace

void AddFightButtons(Transform* c, GameManager& game) {
  Image* back =
      ui::MakeButton("ReturnButton", c, art::paths::kButtonBlue, "もどる", 40, {0, 0}, {220, 104});
  AnchorAt(back->gameObject(), {0, 1}, {28, -22});
  game.returnButton = back;

  Image* autoButton =
      ui::MakeSprite("AutoButton", c, art::paths::kRoundButtonRed, {0, 0}, {190, 190});
  autoButton->SetType(Image::Type::Simple);
  autoButton->SetPreserveAspect(true);
  ui::MakeLabel("Label", autoButton->transform(), "AUTO", 44, {0, 4}, {190, 80})->SetBold(true);
  AnchorAt(autoButton->gameObject(), {1, 0}, {-40, 330});
  game.autoButton = autoButton;
  auto* look = autoButton->gameObject()->AddComponent<AutoButtonLook>();
  look->button = autoButton;
  // Read back from the button, so the unlit look is the very sprite it was built with.
  look->normal = autoButton->sprite();
  look->lit = Resources::LoadSprite(art::paths::kRoundButton);

  // Added before the dialog, so that the notice covers the gauge too.
  BuildOwnHpGauge(c);

  // Both notices of this screen (no room, room lost) lead to the menu: one button says so.
  game.dialog = menus::BuildNotice(c, "メニューに戻る");
}

}  // namespace pa::content::battle
