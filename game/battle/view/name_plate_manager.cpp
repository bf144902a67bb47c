#include "game/battle/view/name_plate_manager.h"

#include "game/battle/view/name_plate.h"

void NamePlateManager::Awake() {
  namePlate = pa::Resources::LoadTemplate(NAME_PLATE);
}

void NamePlateManager::AddNamePlate(ObjectBase* target) {
  // In the manager's space; a missing template is logged by Instantiate.
  pa::GameObject* plate = pa::Object::Instantiate(namePlate, transform());
  if (!plate) return;
  if (auto* np = plate->GetComponent<NamePlate>()) np->SetTarget(target);
}
