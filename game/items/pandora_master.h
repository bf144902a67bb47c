#pragma once

#include <vector>

#include "game/items/pandora_data.h"
#include "platform/engine.h"

// A weighted table of item ids. Rows are set when the component is created and never change.
class PandoraMaster : public pa::Component {
 public:
  std::vector<PandoraData> pandoraList;

  // An id drawn in proportion to the weights; 1 when they add up to 0; always 800 in a debug
  // build of the game (AppManager::IsDebug), without a draw.
  int GetItemIDByRandom() const;
};
