// The Event mode's set-up of the game manager: the boss made from the event boss record. Until
// the Event mode has its boss, an Event game is a room of players who cannot hurt each other.

#include "game/battle/game_manager.h"

pa::Routine GameManager::SetUpEvent() {
  co_return;
}
