/*
 * Drives a zombie from spawn to removal. SetUp scales the template's values by stage, picks a
 * reachable spawn point and places the navigation agent there. LateUpdate then chases the local
 * player and chooses between walking and attacking by the agent's speed. OnHitCollision takes the
 * damage and, on the killing blow, reports the death and pays the points; from then on only
 * DeadAnimation acts.
 */
#include "game/battle/objects/zonbi_enemy.h"

#include <string>

#include "game/app/app_manager.h"
#include "game/battle/game_manager.h"
#include "game/battle/objects/collision.h"
#include "game/battle/objects/player_object.h"
#include "game/battle/rules/game_rule_manager.h"
#include "game/battle/view/screen_log_manager.h"
#include "game/records/zonbi_data.h"

ZonbiEnemy::Level ZonbiEnemy::LevelOf(int stageLevel, int hp, int vit, int str) {
  Level level;
  // Integer division makes the rate step up every ten stages: stage 9 gives 1 and stage 12 gives
  // 2. At stage 12 with hp 5, speed is 1.0, HP is 2 * 60 = 120 and the points are 2 * 48 = 96.
  level.levelRate = static_cast<float>(stageLevel / 10 + 1);
  level.speed = level.levelRate * 0.2f + 0.6f;
  level.HP = static_cast<int>(level.levelRate * static_cast<float>(stageLevel * hp));
  level.VIT = static_cast<int>(level.levelRate * static_cast<float>(stageLevel * vit));
  level.STR = static_cast<int>(level.levelRate * static_cast<float>(stageLevel * str));
  level.point = static_cast<int>(level.levelRate * static_cast<float>(stageLevel * 4));
  return level;
}

void ZonbiEnemy::Awake() {
  agent2D = GetComponent<pa::NavMeshAgent2D>();
}

void ZonbiEnemy::SetUp(int stage, bool rand) {
  stageLevel = stage;
  const Level level = LevelOf(stage, hp, vit, str);
  levelRate = level.levelRate;
  speed = level.speed;
  if (agent2D) agent2D->SetSpeed(speed);
  status->HP = level.HP;
  status->VIT = level.VIT;
  status->STR = level.STR;
  if (rand && resPornPos.size() > 1) {
    // The last point is never chosen; nor is one behind a closed gate, where a zombie could
    // never reach the player and its stage would never end.
    GameManager* game = GameManager::Instance();
    PlayerObject* player = game ? game->Player.get() : nullptr;
    std::vector<pa::Vector2> open;
    for (std::size_t i = 0; i + 1 < resPornPos.size(); ++i)
      if (!player || pa::NavMeshSurface2D::CanReach(
                         resPornPos[i], static_cast<pa::Vector2>(player->transform()->position())))
        open.push_back(resPornPos[i]);
    // With no reachable point the zombie stays where it was created.
    if (!open.empty()) {
      const pa::Vector2 at =
          open[static_cast<std::size_t>(pa::Random::Range(0, static_cast<int>(open.size())))];
      transform()->SetPosition({at.x, at.y, transform()->position().z});
    }
  }
  // The agent is moved to the final position even if no point was drawn, so that it starts its
  // path from there.
  if (agent2D) agent2D->Warp(static_cast<pa::Vector2>(transform()->position()));
}

void ZonbiEnemy::LateUpdate() {
  GameManager* game = GameManager::Instance();
  PlayerObject* player = game ? game->Player.get() : nullptr;
  if (!dead && player && agent2D) {
    agent2D->SetDestination(static_cast<pa::Vector2>(player->transform()->position()));
    const pa::Vector2 v = agent2D->velocity();
    // The limit is on the squared speed, so below about 0.32 units per second the zombie counts as
    // standing.
    if (v.sqrMagnitude() < 0.1f) {
      if (State() != STATE_ATTACK) SetState(STATE_ATTACK);
    } else {
      if (State() != STATE_WALK) SetState(STATE_WALK);
      // The art faces left.
      if (v.x > 0) transform()->SetLocalScale({-1, 1, 1});
      if (v.x < 0) transform()->SetLocalScale({1, 1, 1});
    }
  }
  DeadAnimation();
}

bool ZonbiEnemy::OnHitCollision(Collision& col) {
  // Areas with a negative owner do not hurt zombies, and a dead one leaves the hit to the area.
  if (col.ownerID < 0 || dead) return false;
  int damage = col.str - status->VIT;
  if (damage < 2) damage = 1;
  status->HP -= damage;
  if (GameManager* game = GameManager::Instance(); game && game->ScreenLogManager)
    game->ScreenLogManager->AddDamageLog(transform()->position(), damage);
  if (status->HP > 0) return true;
  if (agent2D) agent2D->Stop();
  // Set before the death is reported, so a further hit during the removal delay cannot report or
  // pay it twice.
  dead = true;
  if (GameRuleManager* rules = GameRuleManager::Instance()) rules->EnemyDeadCall();
  if (AppManager* app = AppManager::Instance(); app && app->ZonbiData)
    app->ZonbiData->AddPoint(static_cast<int>(levelRate * static_cast<float>(stageLevel * 4)));
  // The delay leaves time for the death motions to show.
  Destroy(gameObject(), REMOVE_TIME);
  return true;
}
