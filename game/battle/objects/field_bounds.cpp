/*
 * Pulls the local player's character back inside the field's rectangle each frame by clamping x
 * and y and keeping z. With x from -5 to 5, a character at 6.2 is put at 5.
 */
#include "game/battle/objects/field_bounds.h"

#include "game/battle/objects/player_object.h"

pa::Vector3 FieldBounds::Clamp(pa::Vector3 p) const {
  return {pa::Mathf::Clamp(p.x, area.xMin(), area.xMax()),
          pa::Mathf::Clamp(p.y, area.yMin(), area.yMax()), p.z};
}

void FieldBounds::Update() {
  for (PlayerObject* player : pa::Object::FindObjectsOfType<PlayerObject>()) {
    // A character without a network view counts as local.
    if (player->networkView() && !player->networkView()->isMine()) continue;
    pa::Transform* t = player->transform();
    const pa::Vector3 at = t->position();
    const pa::Vector3 inside = Clamp(at);
    if (!(inside == at)) t->SetPosition(inside);
  }
}
