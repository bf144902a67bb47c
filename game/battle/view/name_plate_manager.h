#pragma once

#include "platform/engine.h"

class ObjectBase;

// On the screen-space layer of a game scene: makes the name plates, as its children.
class NamePlateManager : public pa::Component {
 public:
  static constexpr const char* NAME_PLATE = "UI/Moulds/NamePlate";

  pa::Template namePlate;

  void Awake() override;
  void AddNamePlate(ObjectBase* target);
};
