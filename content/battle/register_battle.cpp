#include "content/battle/register_battle.h"

namespace pa::content::battle {

void RegisterBattleContent() {
  RegisterBattleUiTemplates();
}

}  // namespace pa::content::battle
