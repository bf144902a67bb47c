#pragma once

#include "game/menus/i_menu.h"
#include "game/ui/touch_event_sender.h"
#include "game/ui/tween_animation.h"
#include "platform/engine.h"

// The Zonbi menu: the best stage and the points held, and the battle button that starts a
// Zonbi game once the player's Zonbi record exists. Opening it reads the record, or creates
// it when the backend says there is none; a read or creation that fails is told to the
// player, and a tap on the battle button tries again.
class ZonbiMenu : public pa::Component, public IMenu {
 public:
  static constexpr const char* LOADING = "記録を読み込んでいます…";
  static constexpr const char* READ_FAILED =
      "記録を読み込めませんでした\nバトルをタップしてもう一度";
  static constexpr const char* CREATE_FAILED = "記録を作れませんでした\nバトルをタップしてもう一度";

  pa::Handle<pa::Image> battleButton;
  pa::Handle<TweenAnimation> tweenOpen;
  pa::Handle<pa::Text> stage;
  pa::Handle<pa::Text> point;
  // Says what keeps the game closed; hidden once the record is there.
  pa::Handle<pa::Text> message;

  void Open() override;
  void Close() override;
  void StartGame(Lattice::Input::TouchEventArgs e);

  void Awake() override;

 private:
  // Shows the record at once when it is there, else reads it (creating it when missing).
  void Load();
  void ShowRecord();
  void Say(const char* text);
  // A read or creation is under way: taps wait for it.
  bool busy_ = false;
};
