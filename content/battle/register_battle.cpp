#include "content/battle/register_battle.h"

namespace pa::content::battle {

void RegisterBattleContent() {
  RegisterBattleUiTemplates();
  RegisterBattleValues();
  RegisterPlayerMould();
  RegisterGameScene();
}

}  // namespace pa::content::battle
