// The screen-space pieces of a fight: the "Lv." name plate over every character, the damage
// numbers and the messages that rise from where they happened and fade.

#include <algorithm>
#include <memory>

#include "content/art/art_catalogue.h"
#include "content/battle/register_battle.h"
#include "content/ui/ui_kit.h"
#include "game/battle/view/name_plate.h"
#include "game/battle/view/name_plate_manager.h"
#include "game/battle/view/screen_log.h"
#include "game/battle/view/screen_log_manager.h"
#include "platform/engine.h"

namespace pa::content::battle {
namespace {

constexpr Color kOutline{0.08f, 0.05f, 0.04f, 0.9f};

Text* AddOutlinedText(GameObject& object, int fontSize, Color color, float outline) {
  auto* text = object.AddComponent<Text>();
  text->SetFontSize(fontSize);
  text->SetColor(color);
  text->SetBold(true);
  text->SetRaycastTarget(false);
  auto* ring = object.AddComponent<Outline>();
  ring->SetEffectColor(kOutline);
  ring->SetEffectDistance({outline, outline});
  return text;
}

// The plate's pivot is its bottom edge, so it stands on the point NamePlate puts it at.
void BuildNamePlate(GameObject& root) {
  ui::RectOf(&root)->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {0, 0}, {300, 50});
  GameObject* back = GameObject::CreateUI("Back", root.transform());
  ui::RectOf(back)->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {270, 48});
  auto* pill = back->AddComponent<Image>();
  pill->SetSprite(Resources::LoadSprite(art::paths::kPanelDark));
  pill->SetType(Image::Type::Sliced);
  pill->SetColor({1, 1, 1, 0.55f});
  pill->SetRaycastTarget(false);
  GameObject* name = GameObject::CreateUI("Name", root.transform());
  ui::RectOf(name)->Stretch();
  AddOutlinedText(*name, 30, {1, 0.97f, 0.88f, 1}, 2);
  root.AddComponent<NamePlate>();
}

// How one kind of log plays out: it pops, rises and fades, then destroys itself.
struct LogStyle {
  int fontSize;
  Color color;
  float outline;
  float lift;    // design units above the point it is shown at, at first
  float rise;    // design units over the whole life
  float life;    // seconds
  float fadeAt;  // seconds: fully shown until then
  float pop;     // starting scale, eased back to 1
};

constexpr LogStyle kBattleLog{52, {1, 0.42f, 0.22f, 1}, 3, 0, 110, 0.9f, 0.45f, 1.6f};
// Messages start clear of the name plate that stands over the player they are about.
constexpr LogStyle kMessageLog{38, {0.55f, 0.95f, 1, 1}, 2.5f, 60, 150, 1.6f, 1.0f, 1.2f};

std::shared_ptr<const AnimatorController> LogAnimation(const LogStyle& style) {
  auto controller = std::make_shared<AnimatorController>();
  AnimationClip clip;
  clip.name = "Log";
  clip.length = style.life;
  clip.events.push_back({style.life, "Destroy", 0});
  clip.sample = [style](GameObject& root, float t) {
    Transform* label = root.transform()->Find("Text");
    if (!label) return;
    const float u = t / style.life;
    const float eased = 1 - (1 - u) * (1 - u);  // quick at first, settling
    static_cast<RectTransform*>(label)->SetAnchoredPosition({0, style.lift + style.rise * eased});
    const float popT = std::min(t / 0.15f, 1.0f);
    const float scale = style.pop + (1 - style.pop) * popT;
    label->SetLocalScale({scale, scale, 1});
    if (auto* group = root.GetComponent<CanvasGroup>())
      group->SetAlpha(t <= style.fadeAt ? 1 : 1 - (t - style.fadeAt) / (style.life - style.fadeAt));
  };
  controller->states.push_back({0, std::move(clip)});
  return controller;
}

void BuildLog(GameObject& root, const LogStyle& style,
              const std::shared_ptr<const AnimatorController>& animation) {
  ui::RectOf(&root)->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {420, 90});
  auto* group = root.AddComponent<CanvasGroup>();
  group->SetBlocksRaycasts(false);
  GameObject* label = GameObject::CreateUI("Text", root.transform());
  ui::RectOf(label)->Stretch();
  ui::RectOf(label)->SetAnchoredPosition({0, style.lift});
  AddOutlinedText(*label, style.fontSize, style.color, style.outline);
  label->transform()->SetLocalScale({style.pop, style.pop, 1});
  root.AddComponent<ScreenLog>();
  root.AddComponent<Animator>()->SetController(animation);
}

}  // namespace

void RegisterBattleUiTemplates() {
  Resources::RegisterUITemplate(NamePlateManager::NAME_PLATE, BuildNamePlate);
  Resources::RegisterUITemplate(ScreenLogManager::BATTLE_LOG,
                                [animation = LogAnimation(kBattleLog)](GameObject& root) {
                                  BuildLog(root, kBattleLog, animation);
                                });
  Resources::RegisterUITemplate(ScreenLogManager::MESSAGE_LOG,
                                [animation = LogAnimation(kMessageLog)](GameObject& root) {
                                  BuildLog(root, kMessageLog, animation);
                                });
}

}  // namespace pa::content::battle
