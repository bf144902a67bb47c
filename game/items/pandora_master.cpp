/*
 * Picks an item id by walking the weights: with weights 3 and 1, a draw of 3 passes the first row,
 * drops to 0 and takes the second.
 */
#include "game/items/pandora_master.h"

#include "game/app/app_manager.h"

int PandoraMaster::GetItemIDByRandom() const {
  if (AppManager::IsDebug) return 800;
  int sum = 0;
  for (const auto& row : pandoraList)
    sum += row.drop;
  int r = pa::Random::Range(0, sum);
  for (const auto& row : pandoraList) {
    if (r < row.drop) return row.ItemID;
    r -= row.drop;
  }
  return 1;
}
