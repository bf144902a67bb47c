#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/menus/i_menu.h"
#include "game/ui/dialog.h"
#include "game/ui/touch_event_sender.h"
#include "game/ui/tween_animation.h"
#include "platform/engine.h"

class ItemData;
class PlayerData;

// The seven item slots of the player record: select a slot, see its item, equip, discard,
// evolve or limit-break it, or fill a free slot from a Pandora box after a rewarded video.
// Every change is saved at once; a save that fails is said on the panel and tried again.
class ItemMenu : public pa::Component, public IMenu {
 public:
  static constexpr const char* REMOVE_TEXT = "アイテムを捨てますか";
  static constexpr const char* PANDORA_TEXT = "広告を見てパンドラボックスを開けますか";
  static constexpr const char* NO_AD = "しばらく時間を置いてください";
  static constexpr const char* EVOL_BEFORE = "「";
  static constexpr const char* EVOL_AFTER = "」への進化を確定しますか";
  static constexpr const char* GENKAI_BEFORE = "成功確率";
  static constexpr const char* GENKAI_AFTER = "%で限界突破しますか。失敗した場合、消滅します。";
  // Refusals that change nothing.
  static constexpr const char* NO_FREE_SLOT = "空いているスロットがありません";
  static constexpr const char* NO_EVOL_TARGET = "進化先のアイテムが見つかりません";

  pa::Handle<pa::Image> pandoraButton;
  pa::Handle<pa::GameObject> evol1;
  pa::Handle<pa::GameObject> evol2;
  pa::Handle<Dialog> dialog;
  pa::Handle<TweenAnimation> tweenOpen;
  std::vector<pa::Handle<pa::Image>> itemButtons;  // button i stands for slot i
  int selectItem = 0;
  // Holds every button that acts on an item, so hiding it leaves nothing to act on a free slot.
  pa::Handle<pa::GameObject> menuStatus;
  pa::Handle<pa::GameObject> menuPandora;  // holds pandoraButton
  pa::Handle<pa::Image> equipButton;
  pa::Handle<pa::Image> removeButton;
  pa::Handle<pa::Image> itemIcon;
  pa::Handle<pa::Text> itemName;
  pa::Handle<pa::Text> itemATK;
  pa::Handle<pa::Text> itemDEF;
  pa::Handle<pa::Text> itemLevel;
  pa::Handle<pa::Image> genkaiButton;
  // Says what the equipped slot is, in place of its hidden equip and discard buttons; optional.
  pa::Handle<pa::GameObject> equippedHint;
  // The icon shown on each slot button, same order as itemButtons; optional.
  std::vector<pa::Handle<pa::Image>> slotIcons;
  // Shown while the last change could not be saved; its button saves again.
  pa::Handle<pa::GameObject> saveNotice;
  pa::Handle<pa::Image> retryButton;

  void Open() override;
  void Close() override;
  // Selects slot `select` and redraws the panel for its item.
  void SetUp(int select);

  // The limit-break question for a chance of `genkaiUpPer` percent.
  static std::string GenkaiMessage(int genkaiUpPer);
  // True while a change is kept in memory only, because its save failed.
  bool Unsaved() const { return unsaved_; }

  void Awake() override;

 private:
  using TouchEventArgs = Lattice::Input::TouchEventArgs;
  void OnEquip(TouchEventArgs e);
  void OnRemove(TouchEventArgs e);
  void OnPandora(TouchEventArgs e);
  void OnEvol(bool second);
  void OnGenkai(TouchEventArgs e);
  void OnRetry(TouchEventArgs e);
  // The reward of a video watched to the end: a real item into the free slot `slot`.
  void GivePandoraItem(int slot);
  void Notice(const std::string& message);
  // Asks `question` about the selected slot; on yes makes `change` to the player's record in
  // that slot, saves the record and shows the slot again.
  void ConfirmChange(const std::string& question, std::function<void(PlayerData&, int)> change);
  // Saves the whole record; its answer shows or clears the save notice.
  void SaveChange();
  ItemData* Selected() const;

  bool unsaved_ = false;
  // Saves answer in any order; only the answer to the newest one tells how the record stands,
  // since every save writes the whole record.
  int savesStarted_ = 0;
  int newestAnswered_ = 0;
};
