/*
 * Builds the Zonbi screen: a card with title, rule, picture and two figures, and a battle button
 * below it. The opening tween and the ZonbiMenu component share the stretched root object, and the
 * component receives pointers to the parts that change or take touches.
 */
#include "content/menus/zonbi_menu_builder.h"

#include "content/art/art_catalogue.h"
#include "content/menus/menu_tweens.h"
#include "content/ui/ui_kit.h"
#include "game/menus/zonbi_menu.h"
#include "platform/engine.h"

namespace pa::content::menus {

namespace {
constexpr Color kBlood{0.75f, 0.16f, 0.12f, 1};

// Places a caption and its number around one point and returns the number. For Stage at (-200,
// -140) the caption is centred at y -96 and the value at y -156.
Text* Figure(Transform* card, const char* name, const char* caption, Vector2 at) {
  ui::MakeLabel(std::string(name) + "Label", card, caption, 32, {at.x, at.y + 44}, {340, 48},
                ui::kMuted);
  Text* value = ui::MakeLabel(name, card, "0", 64, {at.x, at.y - 16}, {340, 84}, ui::kInk);
  value->SetBold(true);
  return value;
}
}  // namespace

ZonbiMenu* BuildZonbiMenu(Transform* parent) {
  GameObject* menu = ui::MakeStretched("ZonbiMenu", parent);
  TweenAnimation* tween = AddOpenTweens(menu);
  Transform* root = menu->transform();

  Image* card = ui::MakeSprite("Card", root, art::paths::kPanel, {0, 200}, {820, 720});
  card->SetRaycastTarget(false);
  Transform* c = card->transform();
  Text* title = ui::MakeLabel("Title", c, "ゾンビサバイバル", 56, {0, 258}, {760, 80}, kBlood);
  title->SetBold(true);
  ui::MakeLabel("Rule", c, "4人で協力してゾンビの群れを生き延びよう", 30, {0, 202}, {760, 48},
                ui::kMuted);
  ui::MakeSprite("Shadow", c, art::paths::kShadow, {0, -30}, {220, 50})->SetRaycastTarget(false);
  ui::MakePicture("Zombie", c, art::paths::kZombie, {0, 70}, {220, 220});
  Text* stage = Figure(c, "Stage", "最高ステージ", {-200, -140});
  Text* point = Figure(c, "Point", "ゾンビポイント", {200, -140});
  Text* message = ui::MakeLabel("Message", c, "", 32, {0, -290}, {760, 100}, kBlood);
  // Hidden at the start; the menu gets the pointer below, so the line can still be reached while
  // inactive.
  message->gameObject()->SetActive(false);

  Image* battle = ui::MakeButton("BattleButton", root, art::paths::kButtonRed, "バトル", 64,
                                 {0, -400}, {620, 150});

  auto* zonbiMenu = menu->AddComponent<ZonbiMenu>();
  // The button is a root child, not a card child, so its position is measured from the screen's
  // centre.
  zonbiMenu->battleButton = battle;
  zonbiMenu->tweenOpen = tween;
  zonbiMenu->stage = stage;
  zonbiMenu->point = point;
  zonbiMenu->message = message;
  return zonbiMenu;
}

}  // namespace pa::content::menus
