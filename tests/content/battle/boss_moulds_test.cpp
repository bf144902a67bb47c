// The event bosses' templates as the content builds them: one per boss of the item tables,
// each with the table's drop, its art, and the motions the boss's death steps through.

#include <gtest/gtest.h>

#include "content/art/art_catalogue.h"
#include "content/art/register_art.h"
#include "content/battle/register_battle.h"
#include "content/data/item_tables.h"
#include "engine/runtime.h"
#include "game/battle/objects/event_enemy.h"
#include "game/records/event_boss.h"
#include "platform/engine.h"

namespace pa::content::battle {
namespace {

// Builds boss objects from their registered templates and checks them against the item tables.
// SetUp gathers the enemy ids from the tables' event drops, registers the art for those bosses,
// then registers the battle content. One test compares each instantiated boss with its drop row;
// the other marks a boss dead and steps the runtime to watch the animator's state change. The
// runtime member is constructed before SetUp runs, so it is there for the registrations.
class BossMoulds : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& drop : BuiltInItemTables().tables.eventDrops)
      bosses.push_back(drop.enemyID);
    art::RegisterArtOnDemand({{}, {}, {}, bosses});
    RegisterBattleContent();
  }
  Runtime runtime;
  std::vector<int> bosses;
};

TEST_F(BossMoulds, EveryBossOfTheTablesHasItsTemplateWithItsDropAndArt) {
  ASSERT_FALSE(bosses.empty());
  for (const auto& drop : BuiltInItemTables().tables.eventDrops) {
    SCOPED_TRACE(drop.enemyID);
    GameObject* o =
        Object::Instantiate(Resources::LoadTemplate(EventBossRecord::TemplatePath(drop.enemyID)));
    // Fatal checks guard the pointers used below; a failure ends the whole test, so later bosses
    // go unchecked.
    ASSERT_TRUE(o);
    auto* boss = o->GetComponent<EventEnemy>();
    ASSERT_TRUE(boss);
    EXPECT_EQ(boss->dropItem, drop.dropItem);
    EXPECT_EQ(boss->dropPer, drop.dropPer);
    EXPECT_GT(boss->scale, 0.2f) << "a boss is bigger than a player";
    EXPECT_FALSE(boss->Status()->Name.empty());
    ASSERT_TRUE(boss->animator.get());
    auto* look = o->GetComponentInChildren<SpriteRenderer>();
    ASSERT_TRUE(look && look->sprite());
    EXPECT_EQ(look->sprite(), Resources::LoadSprite(art::EnemySpritePath(drop.enemyID)));
  }
  EXPECT_FALSE(Resources::LoadTemplate("Enemy/Enemy_0012")) << "no such boss in the tables";
}

TEST_F(BossMoulds, AFallenBossFallsThenLiesDead) {
  GameObject* o = Object::Instantiate(Resources::LoadTemplate(EventBossRecord::TemplatePath(3)));
  auto* boss = o->GetComponent<EventEnemy>();
  runtime.StepFrames(2);
  boss->dead = true;
  runtime.StepFrames(3);
  // The dead flag alone must start the fall: three frames on, the state is already DEAD_ANIME, and
  // two seconds more bring DEAD_IDLE_ANIME.
  EXPECT_EQ(boss->animator->GetInteger("state"), EnemyObject::DEAD_ANIME);
  runtime.StepSeconds(2);
  EXPECT_EQ(boss->animator->GetInteger("state"), EnemyObject::DEAD_IDLE_ANIME);
}

}  // namespace
}  // namespace pa::content::battle
