#include "game/battle/view/name_plate.h"

#include <string>

#include "game/battle/objects/object_base.h"

namespace {
// Above the anchor on a screen 1600 pixels high; proportionally on others.
constexpr float kRaise = 60;
constexpr float kDesignHeight = 1600;
}  // namespace

void NamePlate::Awake() {
  m_NameText = GetComponentInChildren<pa::Text>();
}

void NamePlate::SetTarget(ObjectBase* target) {
  m_Target = target;
  if (!target) return;
  if (pa::Text* text = m_NameText)
    text->SetText("Lv." + std::to_string(target->Status()->level) + " " + target->Status()->Name);
  // Placed at once, so a new plate never shows a frame at the corner of the screen.
  Follow(*target);
}

void NamePlate::LateUpdate() {
  ObjectBase* target = m_Target;
  if (!target) {
    pa::Object::Destroy(gameObject());
    return;
  }
  Follow(*target);
}

void NamePlate::Follow(ObjectBase& target) {
  pa::Camera* camera = pa::Camera::main();
  if (!camera) return;
  pa::Vector3 anchor = target.transform()->position();
  // Over the head rather than at the feet, when the body has a shape.
  if (auto* body = target.GetComponentInChildren<pa::Collider2D>())
    anchor.y += body->bounds().size.y * 0.5f;
  pa::Vector3 at = camera->WorldToScreenPoint(anchor);
  at.y += kRaise * static_cast<float>(pa::Screen::height()) / kDesignHeight;
  at.z = 0;
  transform()->SetPosition(at);
}
