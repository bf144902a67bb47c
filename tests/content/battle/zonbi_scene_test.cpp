// The scene "zonbi" as the content builds it: rooms walled off until their keys are bought, a
// zombie that walks up to the player and hurts it, and the look of a crowd at phone size.

#include <gtest/gtest.h>

#include "content/battle/zonbi_map.h"
#include "game/battle/objects/field_object.h"
#include "game/battle/objects/player_object.h"
#include "game/battle/objects/zonbi_enemy.h"
#include "phone_screen.h"
#include "zonbi_run.h"

namespace pa::content::battle {
namespace {

class ZonbiScene : public ::testing::Test {
 protected:
  ZonbiRun run{StartPhoneScreen()};
  PlayerObject* Player() const { return run.game->Player.get(); }
  FieldObject* Key(std::int16_t id) const {
    for (FieldObject* f : Object::FindObjectsOfType<FieldObject>())
      if (f->KeyID == id) return f;
    return nullptr;
  }
  // A zombie standing at `at`, walking to the player.
  NavMeshAgent2D* Walker(Vector2 at) {
    GameObject* o = Object::Instantiate(Resources::LoadTemplate(GameRuleManager::ENEMY_MOULD));
    o->GetComponent<ZonbiEnemy>()->SetUp(1, false);
    auto* agent = o->GetComponent<NavMeshAgent2D>();
    agent->Warp(at);
    return agent;
  }
};

TEST_F(ZonbiScene, HoldsTheGameTheRulesAndAPlayerInTheFirstRoom) {
  ASSERT_TRUE(run.game);
  EXPECT_EQ(run.game->GameMode, GameManager::Mode::Zonbi);
  ASSERT_TRUE(run.rules) << "the master made the rules";
  ASSERT_TRUE(Player());
  EXPECT_LT(Player()->transform()->position().y, zonbi::kWallRows[0]);
  EXPECT_EQ(Object::FindObjectsOfType<FieldObject>().size(), std::size(zonbi::kFieldObjects));
  for (Vector2 p : zonbi::kZombieSpawns)
    EXPECT_TRUE(NavMeshSurface2D::IsWalkable(p)) << p.x << ", " << p.y;
  for (Vector2 p : zonbi::kPlayerSpawns)
    EXPECT_TRUE(NavMeshSurface2D::IsWalkable(p)) << p.x << ", " << p.y;
}

TEST_F(ZonbiScene, TheRoomsBeyondAClosedGateCannotBeReachedUntilItsKeyIsBought) {
  Player()->transform()->SetPosition({0, -3, 0});
  NavMeshAgent2D* second = Walker(zonbi::kZombieSpawns[3]);  // in the second room
  NavMeshAgent2D* third = Walker(zonbi::kZombieSpawns[4]);   // in the third
  run.runtime->StepFrames(10);
  EXPECT_FALSE(second->reachable());
  EXPECT_FALSE(third->reachable());
  EXPECT_EQ(second->velocity(), Vector2::zero());

  run.app->ZonbiData->point = 10000;
  Key(1)->Release();
  run.runtime->StepFrames(10);
  EXPECT_TRUE(second->reachable()) << "the first gate is open";
  EXPECT_FALSE(third->reachable());
  run.runtime->StepSeconds(14);
  EXPECT_LT(second->transform()->position().y, zonbi::kWallRows[0]) << "it came through";
  Key(2)->Release();
  run.runtime->StepFrames(10);
  EXPECT_TRUE(third->reachable());
}

TEST_F(ZonbiScene, ZombiesComeInOnlyWhereThePlayerCanBeReached) {
  run.app->ZonbiData->point = 10000;
  Key(1)->Release();  // one gate closed: zombies come in at the spawn points
  run.runtime->StepFrames(2);
  Random::InitState(3);
  run.Order("EnemyPopRPC", {std::int16_t{40}});
  int spread = 0;
  for (ZonbiEnemy* z : Object::FindObjectsOfType<ZonbiEnemy>()) {
    const float y = z->transform()->position().y;
    EXPECT_LT(y, zonbi::kWallRows[1]) << "never behind the closed last gate";
    spread += y > zonbi::kWallRows[0];
  }
  EXPECT_GT(spread, 0) << "the open second room gets its share";
}

TEST_F(ZonbiScene, AZombieWalksUpToThePlayerAndItsBlowsHurt) {
  Player()->transform()->SetPosition({0, -3, 0});
  const int full = Player()->Status()->HP;
  Walker({-3, 1});  // about 5 units off, at 0.8 a second
  run.runtime->StepSeconds(5);
  EXPECT_EQ(Player()->Status()->HP, full);
  run.runtime->StepSeconds(3);
  EXPECT_LT(Player()->Status()->HP, full);
}

TEST_F(ZonbiScene, ACrowdAtPhoneSize) {
  run.Order("GameStateRPC", {std::int32_t{1}});
  for (int i = 0; i < 5; ++i) {
    run.Order("EnemyPopRPC", {std::int16_t{4}});
    run.runtime->StepSeconds(1);
  }
  run.runtime->StepSeconds(4);
  SavePicture(*run.runtime, "zonbi_crowd");
}

}  // namespace
}  // namespace pa::content::battle
