/*
 * Shows the player's item slots and turns taps into changes of the record that AppManager holds.
 * SetUp selects a slot and swaps between the item panel and the Pandora panel, depending on
 * whether that slot is free. Discarding, evolving and limit-breaking go through ConfirmChange,
 * which asks, changes the record, saves and redraws; equipping skips the question, and a Pandora
 * item follows a question and a finished video. The record in memory changes first and SaveChange
 * comes after, so a failed save undoes nothing but sets unsaved_, which makes the next Open save
 * again.
 */
#include "game/menus/item_menu.h"

#include "game/app/ads_show.h"
#include "game/app/app_manager.h"
#include "game/menus/menu_panel.h"
#include "game/records/player_data.h"

using Lattice::Input::InputExtensions;
using Lattice::Input::TouchEventArgs;

namespace {

PlayerData* Player() {
  AppManager* app = AppManager::Instance();
  return app ? app->PlayerData.get() : nullptr;
}

// A free slot still has a master, the empty row with id 0, so this reads master without a null
// check.
bool IsFree(const ItemData& item) {
  return item.master->itemID == 0;
}

void Show(const pa::Handle<pa::GameObject>& object, bool shown) {
  if (pa::GameObject* o = object.get()) o->SetActive(shown);
}

void Show(pa::Component* element, bool shown) {
  if (element) element->gameObject()->SetActive(shown);
}

void SetText(const pa::Handle<pa::Text>& text, const std::string& value) {
  if (pa::Text* t = text.get()) t->SetText(value);
}

// The icon of a catalogue row; a row whose sprite is missing leaves the image as it was.
void SetIcon(pa::Image* image, const ItemMasterData& row) {
  if (!image) return;
  if (pa::SpriteRef sprite = pa::Resources::LoadSprite("item/icon/item_" + row.iconPath))
    image->SetSprite(std::move(sprite));
}

template <class Menu, class Handler>
void OnClick(pa::Component* element, Menu* menu, Handler handler) {
  if (auto* sender = InputExtensions::OnTouchEvent(element)) sender->clickEvent.Add(menu, handler);
}

}  // namespace

void ItemMenu::Awake() {
  gameObject()->SetActive(false);
  if (TweenAnimation* t = tweenOpen.get()) t->SetUp();
  pa::Handle<ItemMenu> self(this);
  for (std::size_t i = 0; i < itemButtons.size(); ++i) {
    if (auto* sender = InputExtensions::OnTouchEvent(itemButtons[i].get()))
      sender->clickEvent.Add([self, i](TouchEventArgs) {
        if (ItemMenu* menu = self.get()) menu->SetUp(static_cast<int>(i));
      });
  }
  OnClick(equipButton.get(), this, &ItemMenu::OnEquip);
  OnClick(removeButton.get(), this, &ItemMenu::OnRemove);
  OnClick(pandoraButton.get(), this, &ItemMenu::OnPandora);
  // These two are plain objects, not images, so the Image to tap is looked up on each. Index 0
  // leads to OnEvol(false), index 1 to OnEvol(true).
  const pa::Handle<pa::GameObject> evolButtons[] = {evol1, evol2};
  for (int second = 0; second < 2; ++second) {
    pa::GameObject* button = evolButtons[second].get();
    if (auto* sender =
            InputExtensions::OnTouchEvent(button ? button->GetComponent<pa::Image>() : nullptr))
      sender->clickEvent.Add([self, second](TouchEventArgs) {
        if (ItemMenu* menu = self.get()) menu->OnEvol(second == 1);
      });
  }
  OnClick(genkaiButton.get(), this, &ItemMenu::OnGenkai);
  OnClick(retryButton.get(), this, &ItemMenu::OnRetry);
  Show(saveNotice, false);
}

void ItemMenu::Open() {
  ShowMenuPanel(gameObject(), tweenOpen.get());
  // Each opening starts again at slot 0, whatever was selected before.
  SetUp(0);
  // A change kept only in memory gets its next chance to be stored.
  if (unsaved_) SaveChange();
}

void ItemMenu::Close() {
  HideMenuPanel(gameObject(), tweenOpen.get());
}

// Null when there is no player record or the index is out of range, so callers check it before
// use. The pointer leads into the live record: what it shows changes with the slot.
ItemData* ItemMenu::Selected() const {
  PlayerData* player = Player();
  if (!player || selectItem < 0 || selectItem >= PlayerData::ITEM_SLOTS) return nullptr;
  return &player->itemList[static_cast<std::size_t>(selectItem)];
}

void ItemMenu::SetUp(int select) {
  selectItem = select;
  PlayerData* player = Player();
  for (std::size_t i = 0; i < itemButtons.size(); ++i) {
    // The selected button is white and the others black: with select 2, button 2 alone turns
    // white.
    if (pa::Image* button = itemButtons[i].get())
      button->SetColor(static_cast<int>(i) == select ? pa::Color::white() : pa::Color::black());
    // Comes after the tinting, so buttons are still coloured when there is no record or slotIcons
    // is shorter than itemButtons.
    if (!player || i >= slotIcons.size() || i >= player->itemList.size()) continue;
    const ItemData& slot = player->itemList[i];
    Show(slotIcons[i].get(), !IsFree(slot));
    if (!IsFree(slot)) SetIcon(slotIcons[i].get(), *slot.master);
  }
  const ItemData* item = Selected();
  if (!item) {
    pa::Debug::LogError("ItemMenu: slot " + std::to_string(select) +
                        " shown with no player record or outside the seven slots");
    return;
  }
  if (IsFree(*item)) {
    // One panel is hidden before the other is shown; a free slot needs no item texts, so the
    // method ends here.
    Show(menuStatus, false);
    Show(menuPandora, true);
    return;
  }
  Show(menuPandora, false);
  Show(menuStatus, true);
  // Slot 0 is the equipped one: it can't be equipped again, discarded or limit-broken, but its
  // evolution buttons below depend on the item alone.
  Show(equipButton.get(), selectItem != 0);
  Show(removeButton.get(), selectItem != 0);
  Show(equippedHint, selectItem == 0);
  SetText(itemName, item->ItemName());
  SetText(itemATK, std::to_string(item->ATK()));
  SetText(itemDEF, std::to_string(item->DEF()));
  SetText(itemLevel, std::to_string(item->Level()));
  SetIcon(itemIcon.get(), *item->master);
  Show(evol1, item->IsEvolFirst());
  Show(evol2, item->IsEvolSecond());
  Show(genkaiButton.get(), selectItem != 0 && item->IsGenkaiUp());
}

// For 70 the question begins "成功確率70%で限界突破しますか".
std::string ItemMenu::GenkaiMessage(int genkaiUpPer) {
  return GENKAI_BEFORE + std::to_string(genkaiUpPer) + GENKAI_AFTER;
}

void ItemMenu::Notice(const std::string& message) {
  // The answer is ignored, since the dialog only informs.
  if (Dialog* d = dialog.get()) d->Open(message, [](bool) {});
}

void ItemMenu::OnEquip(TouchEventArgs) {
  PlayerData* player = Player();
  const ItemData* item = Selected();
  if (!player || !item || selectItem == 0 || IsFree(*item)) return;
  player->SetEquip(selectItem);
  SaveChange();
  // Moves the selection to slot 0, where the panel shows the equipped item.
  SetUp(0);
}

void ItemMenu::OnRemove(TouchEventArgs) {
  Dialog* d = dialog.get();
  const ItemData* item = Selected();
  if (!d || !item || selectItem == 0 || IsFree(*item)) return;
  ConfirmChange(REMOVE_TEXT, [](PlayerData& player, int slot) { player.RemoveItem(slot); });
}

void ItemMenu::OnPandora(TouchEventArgs) {
  Dialog* d = dialog.get();
  AppManager* app = AppManager::Instance();
  const ItemData* item = Selected();
  if (!d || !app || !item) return;
  AdsShow* ads = app->adsShow.get();
  // Tested before the slot, so with no video ready the player reads NO_AD even if the slot is
  // taken.
  if (!ads || !ads->ShowReady()) {
    Notice(NO_AD);
    return;
  }
  // Asked before the video, so nobody watches one for a box that has nowhere to go.
  if (selectItem == 0 || !IsFree(*item)) {
    Notice(NO_FREE_SLOT);
    return;
  }
  pa::Handle<ItemMenu> self(this);
  // The slot is fixed at the tap. selectItem may name another one by the time the question is
  // answered and the video has ended.
  const int slot = selectItem;
  d->Open(PANDORA_TEXT, [self, slot](bool yes) {
    // Looked up afresh, because the answer comes later than the tap that checked these objects.
    AppManager* a = AppManager::Instance();
    AdsShow* show = a ? a->adsShow.get() : nullptr;
    if (!yes || !show) return;
    show->ShowRewardedAd([self, slot](pa::ShowResult result) {
      // A video that was skipped or failed gives nothing.
      if (result != pa::ShowResult::Finished) return;
      if (ItemMenu* menu = self.get()) menu->GivePandoraItem(slot);
    });
  });
}

void ItemMenu::GivePandoraItem(int slot) {
  PlayerData* player = Player();
  if (!player) return;
  // The index is in range because OnPandora took it from a selection that Selected had accepted.
  const ItemData& item = player->itemList[static_cast<std::size_t>(slot)];
  // Checked again because time has passed since the tap; filling a slot taken meanwhile would
  // overwrite its item.
  if (slot == 0 || !IsFree(item)) {
    Notice(NO_FREE_SLOT);
    return;
  }
  player->SetPandoraItem(slot);
  // A catalogue without a real item leaves the slot free; SetPandoraItem has logged it.
  if (IsFree(item)) return;
  SaveChange();
  SetUp(slot);
}

void ItemMenu::OnEvol(bool second) {
  Dialog* d = dialog.get();
  const ItemData* item = Selected();
  if (!d || !item || IsFree(*item)) return;
  // The same tests decide in SetUp whether the two buttons are shown. Slot 0 is not refused here,
  // unlike in the other item actions.
  if (!(second ? item->IsEvolSecond() : item->IsEvolFirst())) return;
  const ItemMasterData* target = second ? item->EvolSecondMaster() : item->EvolFirstMaster();
  if (!target) {
    // Evolving into a row this catalogue lacks would leave a blank item in the slot.
    pa::Debug::LogError("ItemMenu: evolution target " +
                        std::to_string(second ? item->EvolSecondID() : item->EvolFirstID()) +
                        " has no catalogue row");
    Notice(NO_EVOL_TARGET);
    return;
  }
  // Only `second` is captured, not the item or its target: the change looks up the slot's item
  // again when the player says yes.
  ConfirmChange(EVOL_BEFORE + target->itemName + EVOL_AFTER,
                [second](PlayerData& player, int slot) {
                  ItemData& chosen = player.itemList[static_cast<std::size_t>(slot)];
                  if (second) {
                    chosen.EvolSecond();
                  } else {
                    chosen.EvolFirst();
                  }
                });
}

void ItemMenu::OnGenkai(TouchEventArgs) {
  Dialog* d = dialog.get();
  const ItemData* item = Selected();
  if (!d || !item || selectItem == 0 || IsFree(*item) || !item->IsGenkaiUp()) return;
  // The chance is read for the question only; GenkaiUp makes the draw after a yes. If the slot
  // ends up empty, the redraw in ConfirmChange brings up the Pandora panel.
  ConfirmChange(GenkaiMessage(item->GenkaiUpPer()), [](PlayerData& player, int slot) {
    // Drawn once: a retried save stores this outcome, it never draws again.
    player.itemList[static_cast<std::size_t>(slot)].GenkaiUp();
  });
}

void ItemMenu::OnRetry(TouchEventArgs) {
  SaveChange();
}

void ItemMenu::ConfirmChange(const std::string& question,
                             std::function<void(PlayerData&, int)> change) {
  Dialog* d = dialog.get();
  if (!d) return;
  pa::Handle<ItemMenu> self(this);
  // Copied for the same reason as in OnPandora: change, save and redraw must all concern the slot
  // that the question was about.
  const int slot = selectItem;
  d->Open(question, [self, slot, change = std::move(change)](bool yes) {
    ItemMenu* menu = self.get();
    PlayerData* player = Player();
    if (!yes || !menu || !player) return;
    // Runs before the save, which writes the record as it now stands, and before the redraw, which
    // reads it.
    change(*player, slot);
    menu->SaveChange();
    menu->SetUp(slot);
  });
}

void ItemMenu::SaveChange() {
  AppManager* app = AppManager::Instance();
  if (!app) return;
  // Numbers the saves so that late answers can be told apart. If save 2 succeeds first,
  // newestAnswered_ becomes 2, and a failure of save 1 arriving afterwards is dropped because 1 <
  // 2. In the usual order answer 1 counts until answer 2 replaces it.
  const int serial = ++savesStarted_;
  pa::Handle<ItemMenu> self(this);
  app->SavePlayerData([self, serial](bool ok) {
    ItemMenu* menu = self.get();
    if (!menu || serial < menu->newestAnswered_) return;
    menu->newestAnswered_ = serial;
    menu->unsaved_ = !ok;
    if (!ok) pa::Debug::LogWarning("ItemMenu: the change is kept here and will be saved again");
    Show(menu->saveNotice, !ok);
  });
}
