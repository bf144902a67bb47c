/*
 * Puts the local player's character back when it has stepped off walkable ground, keeping
 * whichever part of the step is still allowed.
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
  if (Surface::IsWalkable(at) || !known) {
    last = at;
    known = Surface::IsWalkable(at);
    return;
  }
  // From (2, 3) to a blocked (2.5, 3.5), it tries (2.5, 3), then (2, 3.5), and otherwise returns
  // to (2, 3).
  pa::Vector2 back = last;
  if (Surface::IsWalkable({at.x, last.y}))
    back = {at.x, last.y};
  else if (Surface::IsWalkable({last.x, at.y}))
    back = {last.x, at.y};
  t->SetPosition({back.x, back.y, p.z});
  last = back;
}
