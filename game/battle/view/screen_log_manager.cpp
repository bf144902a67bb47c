#include "game/battle/view/screen_log_manager.h"

void ScreenLogManager::Awake() {
  battleLog = pa::Resources::LoadTemplate(BATTLE_LOG);
  messageLog = pa::Resources::LoadTemplate(MESSAGE_LOG);
}

void ScreenLogManager::AddDamageLog(pa::Vector3 pos, int damage) {
  const pa::Vector3 jitter{pa::Random::Range(-0.1f, 0.1f), pa::Random::Range(-0.1f, 0.1f), 0};
  AddBattleLog(pos + jitter, std::to_string(damage));
}

void ScreenLogManager::AddBattleLog(pa::Vector3 pos, const std::string& text) {
  AddLog(battleLog, pos, text);
}

void ScreenLogManager::AddMessageLog(pa::Vector3 pos, const std::string& text) {
  AddLog(messageLog, pos, text);
}

void ScreenLogManager::AddLog(const pa::Template& log, pa::Vector3 pos, const std::string& text) {
  pa::Camera* camera = pa::Camera::main();
  if (!camera) return;
  pa::GameObject* shown = pa::Object::Instantiate(log, transform());
  if (!shown) return;
  pa::Vector3 at = camera->WorldToScreenPoint(pos);
  at.z = 0;
  shown->transform()->SetPosition(at);
  if (auto* label = shown->GetComponentInChildren<pa::Text>()) label->SetText(text);
}
