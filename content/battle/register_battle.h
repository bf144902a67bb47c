#pragma once

// Registers the battle's templates (and scenes) with the engine; content::RegisterScenes
// calls it.

namespace pa::content::battle {

void RegisterBattleContent();

// Each file's share.
void RegisterBattleUiTemplates();
void RegisterBattleValues();
void RegisterPlayerMould();
void RegisterBossMoulds();
void RegisterGameScene();
void RegisterZonbiMoulds();
void RegisterZonbiScene();

}  // namespace pa::content::battle
