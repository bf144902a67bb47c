#pragma once

#include "game/menus/i_menu.h"
#include "game/ui/dialog.h"
#include "game/ui/touch_event_sender.h"
#include "game/ui/tween_animation.h"
#include "platform/engine.h"

// The first menu: the character and its equipped weapon, the Battle button and the offer of
// the item-experience buff for a rewarded video.
class TopMenu : public pa::Component, public IMenu {
 public:
  static constexpr const char* BUFF_TEXT = "アイテム経験値上昇中";
  static constexpr const char* BUFF_OFFER = "広告を見てアイテム経験値を上昇させます（30分間)";
  static constexpr const char* NO_AD = "しばらく時間を置いてください";

  pa::Handle<pa::Image> battleButton;
  pa::Handle<pa::Text> nameText;
  pa::Handle<pa::Text> levelText;
  pa::Handle<pa::Image> gauge;
  pa::Handle<pa::Text> equipName;
  pa::Handle<pa::Text> attackText;
  pa::Handle<pa::Text> defText;
  pa::Handle<pa::Text> hpText;
  pa::Handle<pa::Text> itemLevelText;
  pa::Handle<pa::Image> itemIcon;
  pa::Handle<TweenAnimation> tweenOpen;
  pa::Handle<pa::Image> expBuffButton;
  pa::Handle<Dialog> dialog;
  pa::Handle<pa::Text> itemBuff;

  void Open() override;
  void Close() override;
  // Shows the buff text while the buff lasts, else the button that offers it.
  void SetUpBuff();
  void StartGame(Lattice::Input::TouchEventArgs e);

  void Awake() override;

 private:
  void Fill();
  void OfferBuff(Lattice::Input::TouchEventArgs e);
};
