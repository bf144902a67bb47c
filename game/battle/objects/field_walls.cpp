/*
 * Keeps the local player's character on walkable ground by remembering its last walkable spot and
 * undoing the part of a step that leaves it.
 */
#include "game/battle/objects/field_walls.h"

#include "game/battle/game_manager.h"
#include "game/battle/objects/player_object.h"

void FieldWalls::Update() {
  GameManager* game = GameManager::Instance();
  PlayerObject* player = game ? game->Player.get() : nullptr;
  if (!player) return;
  pa::Transform* t = player->transform();
  const pa::Vector3 p = t->position();
  const pa::Vector2 at{p.x, p.y};
  using Surface = pa::NavMeshSurface2D;
  if (Surface::IsWalkable(at) || !known_) {
    last_ = at;
    known_ = Surface::IsWalkable(at);
    return;
  }
  pa::Vector2 back = last_;
  // Giving up y first keeps sideways movement; with neither axis open the character stays at
  // last_.
  if (Surface::IsWalkable({at.x, last_.y}))
    back = {at.x, last_.y};
  else if (Surface::IsWalkable({last_.x, at.y}))
    back = {last_.x, at.y};
  t->SetPosition({back.x, back.y, p.z});
  last_ = back;
}
