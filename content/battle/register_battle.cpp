/*
 * Gathers the battle content's separate registration steps behind one call, run one after another.
 */
#include "content/battle/register_battle.h"

namespace pa::content::battle {

void RegisterBattleContent() {
  RegisterBattleUiTemplates();
  RegisterBattleValues();
  RegisterPlayerMould();
  RegisterBossMoulds();
  RegisterGameScene();
  RegisterZonbiMoulds();
  RegisterZonbiScene();
}

}  // namespace pa::content::battle
