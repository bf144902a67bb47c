/*
 * Runs the life of a purchasable field object, from its hidden or unlit start to its sale. Awake
 * sets the starting look, SetUse makes the healing machine or chest available, and Release checks
 * price and availability, applies the effect by type and then takes the points. The flag `use`
 * gates the sale, so an object sold once clears it.
 */
#include "game/battle/objects/field_object.h"

#include "game/app/app_manager.h"
#include "game/battle/game_manager.h"
#include "game/battle/objects/player_object.h"
#include "game/battle/rules/game_rule_manager.h"
#include "game/records/player_data.h"
#include "game/records/zonbi_data.h"

void FieldObject::Awake() {
  switch (type) {
    case Type::FieldKey:
      use = true;
      break;
    case Type::PowerKey:
      if (pa::Light* light = FirstLight()) light->SetEnabled(false);
      use = true;
      break;
    // Stays out of use until SetUse is called, unlike the two keys.
    case Type::Cola:
      if (pa::Light* light = FirstLight()) light->SetEnabled(false);
      break;
    case Type::Drop:
      SetChildrenActive(false);
      use = false;
      break;
  }
}

void FieldObject::SetUse() {
  use = true;
  if (type == Type::Cola)
    if (pa::Light* light = FirstLight()) light->SetEnabled(true);
  if (type == Type::Drop) SetChildrenActive(true);
}

void FieldObject::Release() {
  AppManager* app = AppManager::Instance();
  // Having exactly the price is enough.
  if (!app || !app->ZonbiData || app->ZonbiData->point < point || !use) return;
  switch (type) {
    case Type::FieldKey:
      use = false;
      SetChildrenActive(false);
      if (GameRuleManager* rules = GameRuleManager::Instance()) rules->ReleaseKey(KeyID);
      break;
    case Type::PowerKey:
      use = false;
      for (pa::Light* light : gameObject()->GetComponentsInChildren<pa::Light>(true))
        light->SetEnabled(true);
      if (GameRuleManager* rules = GameRuleManager::Instance()) rules->ReleaseKey(KeyID);
      break;
    // The machine stays in use, so it can be bought again and again.
    case Type::Cola:
      if (GameManager* game = GameManager::Instance(); game && game->Player && app->PlayerData)
        game->Player->Status()->HP = app->PlayerData->MaxHP();
      break;
    case Type::Drop:
      if (app->PlayerData) {
        app->PlayerData->SetZonbiPandora();
        app->SavePlayerData();
      }
      SetChildrenActive(false);
      use = false;
      break;
  }
  app->ZonbiData->AddPoint(-point);
  app->SaveZonbiData();
}

// Only the children are switched; the object itself stays active, so a later SetUse can show them
// again.
void FieldObject::SetChildrenActive(bool active) {
  pa::Transform* t = transform();
  for (int i = 0; i < t->childCount(); ++i)
    t->GetChild(i)->gameObject()->SetActive(active);
}

pa::Light* FieldObject::FirstLight() const {
  return gameObject()->GetComponentInChildren<pa::Light>(true);
}
