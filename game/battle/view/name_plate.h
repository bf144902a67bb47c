#pragma once

#include "platform/engine.h"

class ObjectBase;

// A "Lv." label that floats above one character on the screen-space layer and goes away
// with it.
class NamePlate : public pa::Component {
 public:
  pa::Handle<ObjectBase> m_Target;
  pa::Handle<pa::Text> m_NameText;

  // Binds the plate and writes its text once: later changes of level or name do not show.
  void SetTarget(ObjectBase* target);

  void Awake() override;
  // After the characters and the camera have moved.
  void LateUpdate() override;

 private:
  void Follow(ObjectBase& target);
};
