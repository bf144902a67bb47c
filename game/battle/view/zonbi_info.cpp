/*
 * Shows the room's lives, stage, pause and end from GameRuleManager, the player's points and hit
 * points, and a panel offering a field object in reach. Awake gathers the field objects once;
 * Update reads everything afresh each frame and opens or closes the panel. currentObj links the
 * parts: ShowBuyPanel sets it, Buy releases it and HideBuyPanel clears it.
 */
#include "game/battle/view/zonbi_info.h"

#include <string>

#include "game/app/app_manager.h"
#include "game/battle/game_manager.h"
#include "game/battle/objects/field_object.h"
#include "game/battle/objects/player_object.h"
#include "game/battle/rules/game_rule_manager.h"
#include "game/records/player_data.h"
#include "game/records/zonbi_data.h"

using Lattice::Input::InputExtensions;

namespace {
void SetText(const pa::Handle<pa::Text>& text, int value) {
  if (pa::Text* t = text.get()) t->SetText(std::to_string(value));
}
void Show(const pa::Handle<pa::Text>& text, bool shown) {
  if (pa::Text* t = text.get()) t->gameObject()->SetActive(shown);
}
}  // namespace

void ZonbiInfo::Awake() {
  if (TweenAnimation* t = tweenBuy.get()) t->SetUp();
  pa::GameObject* panel = buyButton.get();
  if (panel) panel->SetActive(false);
  for (FieldObject* f : pa::Object::FindObjectsOfType<FieldObject>())
    fieldObjects.emplace_back(f);
  // The panel is already inactive here, so the search passes true to include inactive children.
  if (panel)
    if (auto* sender =
            InputExtensions::OnTouchEvent(panel->GetComponentInChildren<pa::Image>(true)))
      sender->clickEvent.Add(this, &ZonbiInfo::Buy);
}

// Acts on the object the panel was opened for, even if another is now in range; does nothing once
// the panel has begun to close.
void ZonbiInfo::Buy(Lattice::Input::TouchEventArgs) {
  if (FieldObject* object = currentObj.get()) object->Release();
}

void ZonbiInfo::Update() {
  GameRuleManager* rules = GameRuleManager::Instance();
  if (!rules) return;
  SetText(life, rules->playerLife);
  SetText(stage, rules->stageLevel);
  const bool pausing = rules->state == GameRuleManager::State::Delay;
  // Whole seconds gone are taken off: 10 at the start of the pause, 1 in its last second.
  if (pausing)
    SetText(time, static_cast<int>(GameRuleManager::DELAY_TIME) -
                      static_cast<int>(pa::Time::time() - rules->delayTime));
  Show(time, pausing);
  Show(gameend, rules->state == GameRuleManager::State::End);
  AppManager* app = AppManager::Instance();
  if (app && app->ZonbiData) SetText(point, app->ZonbiData->point);

  GameManager* game = GameManager::Instance();
  PlayerObject* player = game ? game->Player.get() : nullptr;
  // The room's figures above are shown even without a character; the gauge and the panel need one.
  if (!player) return;
  if (pa::Image* gauge = hpGauge.get(); gauge && app && app->PlayerData)
    gauge->SetFillAmount(static_cast<float>(player->Status()->HP) /
                         static_cast<float>(app->PlayerData->MaxHP()));

  const pa::Vector2 at = static_cast<pa::Vector2>(player->transform()->position());
  FieldObject* near = nullptr;
  // Takes the first usable object in list order within BUY_DISTANCE, not the nearest one.
  for (const auto& f : fieldObjects) {
    FieldObject* object = f.get();
    if (object && object->use &&
        pa::Vector2::Distance(at, static_cast<pa::Vector2>(object->transform()->position())) <
            BUY_DISTANCE) {
      near = object;
      break;
    }
  }
  // A bought object is no longer offered, also while another stands in range: the panel
  // closes, and opens again for the other once it has closed.
  FieldObject* shown = currentObj.get();
  // After A is bought with B in range, this frame starts closing and clears currentObj. The next
  // frames ask for B, but ShowBuyPanel waits until the panel is inactive.
  if (!near || (shown && !shown->use))
    HideBuyPanel();
  else
    ShowBuyPanel(near);
}

void ZonbiInfo::ShowBuyPanel(FieldObject* offered) {
  pa::GameObject* panel = buyButton.get();
  // An open panel keeps the object it was opened for.
  if (!panel || panel->activeSelf()) return;
  if (pa::Text* t = keyPoint.get()) t->SetText(std::to_string(offered->point));
  if (pa::Text* t = keyTitle.get()) t->SetText(offered->Name);
  currentObj = offered;
  panel->SetActive(true);
  if (TweenAnimation* t = tweenBuy.get()) t->Play(false);
}

void ZonbiInfo::HideBuyPanel() {
  pa::GameObject* panel = buyButton.get();
  // currentObj is null while the panel closes, so later frames do not start the closing animation
  // again.
  if (currentObj && panel && panel->activeSelf()) {
    TweenAnimation* t = tweenBuy.get();
    if (t && t->isActiveAndEnabled()) {
      // The callback runs later, so it holds a handle and checks it in case the panel is gone by
      // then.
      pa::Handle<pa::GameObject> closing(panel);
      t->PlayWait(true, [closing] {
        if (pa::GameObject* p = closing.get()) p->SetActive(false);
      });
    } else {
      // With no running tween no callback would come, so the panel is closed at once.
      panel->SetActive(false);
    }
  }
  currentObj = nullptr;
}
