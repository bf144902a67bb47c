#include "content/battle/register_battle.h"

namespace pa::content::battle {

void RegisterBattleContent() {
  RegisterBattleUiTemplates();
  RegisterBattleValues();
}

}  // namespace pa::content::battle
