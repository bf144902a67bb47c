/*
 * Fills the first menu from the player record and turns taps into a game start or the buff offer.
 * Awake attaches the tap handlers; Open writes the texts before the panel is shown, then picks
 * between buff text and buff button. Accepting the offer leads from dialog to rewarded ad to buff
 * start, and ends in SetUpBuff, which makes that pick again.
 */
#include "game/menus/top_menu.h"

#include <memory>
#include <string>

#include "game/app/ads_show.h"
#include "game/app/app_manager.h"
#include "game/app/load_manager.h"
#include "game/app/scene_manager.h"
#include "game/menus/menu_panel.h"
#include "game/records/player_data.h"

using Lattice::Input::InputExtensions;
using Lattice::Input::TouchEventArgs;

namespace {

void SetText(const pa::Handle<pa::Text>& text, const std::string& value) {
  if (pa::Text* t = text.get()) t->SetText(value);
}

void Show(pa::Component* element, bool shown) {
  if (element) element->gameObject()->SetActive(shown);
}

}  // namespace

void TopMenu::Awake() {
  gameObject()->SetActive(false);
  if (auto* sender = InputExtensions::OnTouchEvent(battleButton.get()))
    sender->clickEvent.Add(this, &TopMenu::StartGame);
  if (TweenAnimation* t = tweenOpen.get()) t->SetUp();
  if (auto* sender = InputExtensions::OnTouchEvent(expBuffButton.get()))
    sender->clickEvent.Add(this, &TopMenu::OfferBuff);
}

void TopMenu::Open() {
  Fill();
  ShowMenuPanel(gameObject(), tweenOpen.get());
  SetUpBuff();
}

void TopMenu::Close() {
  HideMenuPanel(gameObject(), tweenOpen.get());
}

void TopMenu::Fill() {
  AppManager* app = AppManager::Instance();
  const PlayerData* player = app ? app->PlayerData.get() : nullptr;
  // Without a record the texts keep what they show, and Open still goes on to show the panel.
  if (!player) {
    pa::Debug::LogError("TopMenu: opened with no player record");
    return;
  }
  SetText(nameText, player->playerName);
  SetText(levelText, std::to_string(player->level));
  // At level 5 the next level needs 500, so 125 experience fills a quarter. Without the casts the
  // integer division would give 0 until the gauge is full.
  if (pa::Image* g = gauge.get())
    g->SetFillAmount(static_cast<float>(player->exp) / static_cast<float>(player->NextExp()));

  const ItemData& equip = player->EquipItem();
  if (pa::Image* icon = itemIcon.get())
    if (pa::SpriteRef sprite =
            pa::Resources::LoadSprite("item/icon/item_" + equip.master->iconPath))
      icon->SetSprite(std::move(sprite));
  SetText(equipName, equip.ItemName());
  SetText(attackText, std::to_string(player->BattleATK()));
  SetText(defText, std::to_string(player->BattleVit()));
  SetText(hpText, std::to_string(player->MaxHP()));
  SetText(itemLevelText, std::to_string(equip.Level()));
}

void TopMenu::SetUpBuff() {
  AppManager* app = AppManager::Instance();
  const bool active = app && app->CheckItemExpBuff();
  if (active) SetText(itemBuff, BUFF_TEXT);
  Show(itemBuff.get(), active);
  Show(expBuffButton.get(), !active);
}

void TopMenu::StartGame(TouchEventArgs) {
  StartGameScene("game");
}

void TopMenu::OfferBuff(TouchEventArgs) {
  Dialog* d = dialog.get();
  AppManager* app = AppManager::Instance();
  if (!d || !app) return;
  AdsShow* ads = app->adsShow.get();
  // Checked before the question is put, so the player is not offered a video that is not ready.
  if (!ads || !ads->ShowReady()) {
    d->Open(NO_AD, [](bool) {});
    return;
  }
  pa::Handle<TopMenu> self(this);
  d->Open(BUFF_OFFER, [self](bool yes) {
    if (!yes) return;
    // The dialog is answered later, so the manager and the ads are looked up again instead of
    // being captured as raw pointers.
    AppManager* a = AppManager::Instance();
    AdsShow* show = a ? a->adsShow.get() : nullptr;
    if (!show) return;
    show->ShowRewardedAd([self](pa::ShowResult result) {
      if (result != pa::ShowResult::Finished) return;
      // The reward is kept even when the menu has gone in the meantime.
      if (AppManager* m = AppManager::Instance()) m->SetExpBuffTime();
      if (TopMenu* menu = self.get()) menu->SetUpBuff();
    });
  });
}
