#include "game/battle/view/screen_log_manager.h"

#include <algorithm>
#include <cmath>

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
  if (pa::GameObject* shown = AddLog(messageLog, pos, text)) messages_.emplace_back(shown);
}

pa::GameObject* ScreenLogManager::AddLog(const pa::Template& log, pa::Vector3 pos,
                                         const std::string& text) {
  pa::Camera* camera = pa::Camera::main();
  if (!camera) return nullptr;
  pa::GameObject* shown = pa::Object::Instantiate(log, transform());
  if (!shown) return nullptr;
  pa::Vector3 at = camera->WorldToScreenPoint(pos);
  at.z = 0;
  shown->transform()->SetPosition(at);
  if (auto* label = shown->GetComponentInChildren<pa::Text>()) label->SetText(text);
  return shown;
}

void ScreenLogManager::LateUpdate() {
  SpaceMessages();
}

// A kill's experience and level-ups come in one frame, and a swing's message every half second
// while the last ones still rise, faster than they do as they settle: every frame, after the
// logs' animations, the messages near the newest stand at least a line above each other, the
// older above, so none covers another.
void ScreenLogManager::SpaceMessages() {
  constexpr float kLineSpacing = 1.3f;  // of the font size, room for the outlines
  std::erase_if(messages_, [](const pa::Handle<pa::GameObject>& m) { return !m.get(); });
  if (messages_.size() < 2) return;
  // Where a message's letters are drawn, in screen pixels (positions count in design units).
  auto drawn = [](const pa::GameObject& log) -> const pa::RectTransform* {
    const pa::Text* text = log.GetComponentInChildren<pa::Text>();
    return text ? static_cast<const pa::RectTransform*>(text->transform()) : nullptr;
  };
  pa::GameObject* newest = messages_.back().get();
  const pa::RectTransform* first = drawn(*newest);
  if (!first || first->rect().height <= 0) return;
  const float pixels = first->screenRect().height / first->rect().height;  // per design unit
  const float line =
      static_cast<float>(first->GetComponent<pa::Text>()->fontSize()) * pixels * kLineSpacing;
  const float x = first->screenRect().center().x;
  float top = first->screenRect().center().y;
  for (auto m = messages_.rbegin() + 1; m != messages_.rend(); ++m) {
    pa::GameObject* earlier = m->get();
    const pa::RectTransform* text = drawn(*earlier);
    // Messages of players far apart on the screen leave each other alone.
    if (!text || std::abs(text->screenRect().center().x - x) > line * 4) continue;
    const float y = text->screenRect().center().y;
    if (y < top + line)
      earlier->transform()->SetPosition(earlier->transform()->position() +
                                        pa::Vector3{0, (top + line - y) / pixels, 0});
    top = std::max(y, top + line);
  }
}
