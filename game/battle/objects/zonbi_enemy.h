#pragma once

#include <vector>

#include "game/battle/objects/enemy_object.h"
#include "platform/engine.h"

// A zombie of Zonbi mode. Each client makes its own on the master's order: it chases the local
// player's character, attacks when it stands (at the player, or stuck), takes hits from every
// hit area of this client's scene, reports its death to the room rules, gives the local player
// Zonbi points and is removed 4 seconds after death.
class ZonbiEnemy : public EnemyObject {
 public:
  static constexpr int STATE_WALK = 1;
  static constexpr int STATE_ATTACK = 1000;
  static constexpr float REMOVE_TIME = 4;  // seconds from death to removal

  // What a zombie of a stage is, from the template's values per stage level.
  struct Level {
    float levelRate = 1;
    float speed = 0;
    int HP = 0, VIT = 0, STR = 0;
    int point = 0;  // Zonbi points its death gives
    friend bool operator==(const Level&, const Level&) = default;
  };
  static Level LevelOf(int stageLevel, int hp, int vit, int str);

  int str = 0;  // per stage level, set on the template
  int vit = 0;
  int hp = 0;
  int stageLevel = 0;
  float levelRate = 1;
  float speed = 0.5f;
  pa::Handle<pa::NavMeshAgent2D> agent2D;
  // Spawn points; the last one is never chosen, nor one the player cannot be reached from.
  std::vector<pa::Vector2> resPornPos;

  void SetUp(int stageLevel, bool rand);
  bool OnHitCollision(Collision& col) override;

  void Awake() override;
  void LateUpdate() override;
};
