#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/menus/i_menu.h"
#include "game/ui/tween_animation.h"
#include "platform/engine.h"

// The ten players of the highest level, read straight from every account's player record.
// Asks the backend at most once an hour of game time; between answers, and after a failed
// query, the lines keep what they show.
class RankMenu : public pa::Component, public IMenu {
 public:
  static constexpr float UPDATE_SECONDS = 3600;
  static constexpr int RANK_MAX = 10;

  pa::Handle<TweenAnimation> tweenOpen;
  std::vector<pa::Handle<pa::Text>> textList;  // index 0 for rank 1; at least ten
  // Game time of the last fill; an hour before the start, so the first opening asks.
  float updateTime = -UPDATE_SECONDS;

  void Open() override;
  void Close() override;

  // Rank right-aligned in two places, ".  Lv ", the level right-aligned in three, two spaces
  // and the whole name: " 1.  Lv  25  Taro". Wider numbers widen the line.
  static std::string RankLine(int rank, std::int64_t level, const std::string& playerName);

  void Awake() override;

 private:
  void Request();

  bool filled_ = false;  // a query has answered since the scene was loaded
};
