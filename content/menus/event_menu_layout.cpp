/*
 * Builds the Event menu's element tree under a given parent, then adds the component that runs it.
 * The widgets are made first and handed to that component as handles, together with a function
 * that turns an enemy id into a sprite.
 */
#include "content/menus/event_menu_layout.h"

#include "content/art/art_catalogue.h"
#include "content/menus/menu_tweens.h"
#include "content/ui/ui_kit.h"
#include "game/menus/event_menu.h"
#include "platform/engine.h"

namespace pa::content::menus {

GameObject* BuildEventMenu(Transform* parent) {
  GameObject* menu = ui::MakeStretched("EventMenu", parent);
  TweenAnimation* tween = AddOpenTweens(menu);
  Transform* root = menu->transform();

  Image* card = ui::MakeSprite("Card", root, art::paths::kPanel, {0, 200}, {820, 780});
  card->SetRaycastTarget(false);
  Transform* c = card->transform();
  ui::MakeLabel("Title", c, "イベントボス", 60, {0, 274}, {760, 90}, ui::kInk)->SetBold(true);
  ui::MakeLabel("Lead", c, "みんなで力を合わせて倒そう！", 38, {0, 208}, {760, 60}, ui::kMuted);
  ui::MakeSprite("Shadow", c, art::paths::kShadow, {0, -215}, {380, 80})->SetRaycastTarget(false);
  // The live boss's own picture goes in once the backend has named it.
  Image* boss = ui::MakePicture("Boss", c, art::paths::kShadow, {0, -35}, {440, 380});
  // Centred at -250 and 50 high, it spans -225 to -275: the boss picture ends at its top edge and
  // the drop line starts at its bottom edge.
  Text* bossHp = ui::MakeLabel("BossHP", c, "", 40, {0, -250}, {760, 50}, ui::kInk);
  bossHp->SetBold(true);
  ui::MakeLabel("Drop", c, "倒すとレア武器を落とすことも", 34, {0, -298}, {760, 46}, ui::kMuted);

  Image* battle = ui::MakeButton("BattleButton", root, art::paths::kButtonRed, "ボスに挑む", 64,
                                 {0, -390}, {620, 150});
  // Same centre and height as the battle button, so both showing at once would overlap.
  Text* error = ui::MakeLabel("ErrorText", root, "ただいまイベントは開催されていません", 38,
                              {0, -390}, {820, 150}, ui::kPaper);
  error->SetBold(true);

  auto* eventMenu = menu->AddComponent<EventMenu>();
  eventMenu->battleButton = battle;
  eventMenu->errorText = error;
  eventMenu->tweenOpen = tween;
  eventMenu->bossImage = boss;
  eventMenu->bossHpText = bossHp;
  // Captures nothing, so it stays valid after this builder returns.
  eventMenu->bossLook = [](int enemyid) {
    return Resources::LoadSprite(art::EnemySpritePath(enemyid));
  };
  return menu;
}

}  // namespace pa::content::menus
