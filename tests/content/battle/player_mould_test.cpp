// The character template as the content builds it: what the game code and the room service
// rely on, and one blow per attack motion of the catalogue.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/art/register_art.h"
#include "content/battle/register_battle.h"
#include "content/data/item_tables.h"
#include "engine/runtime.h"
#include "game/battle/game_manager.h"
#include "game/battle/objects/create_collision.h"
#include "game/battle/objects/player_object.h"
#include "platform/engine.h"
#include "platform/room.h"

namespace pa::content::battle {
namespace {

class PlayerMould : public ::testing::Test {
 protected:
  void SetUp() override {
    art::RegisterArtOnDemand({{}, {}, {1}, {}});
    RegisterBattleContent();
    object = Object::Instantiate(Resources::LoadTemplate(GameManager::PLAYER_MOULD), {});
    ASSERT_TRUE(object);
    player = object->GetComponent<PlayerObject>();
    ASSERT_TRUE(player);
  }
  Runtime runtime;
  GameObject* object = nullptr;
  PlayerObject* player = nullptr;
};

TEST_F(PlayerMould, CarriesWhatTheCharacterAndTheRoomNeed) {
  EXPECT_EQ(object->GetComponentAt(1), object->GetComponent<NetworkView>()) << "the view first";
  EXPECT_TRUE(object->GetComponent<CreateCollision>());
  EXPECT_TRUE(object->GetComponent<Collider2D>());
  auto* sync = object->GetComponent<NetworkSync>();
  ASSERT_TRUE(sync);
  EXPECT_TRUE(sync->synchronizePosition);
  EXPECT_TRUE(sync->synchronizeScale);
  EXPECT_EQ(std::set<std::string>(sync->parameters.begin(), sync->parameters.end()),
            (std::set<std::string>{"state", PlayerObject::ATTACK_COUNT}));
  for (std::size_t i = 0; i < player->equipSprites.size(); ++i) {
    ASSERT_TRUE(player->equipSprites[i].get()) << "slot " << i;
    EXPECT_TRUE(player->equipSprites[i]->sprite()) << "slot " << i << " shows the default look";
  }
  EXPECT_TRUE(player->weaponRight.get());
  EXPECT_TRUE(player->weaponLeft.get());
}

// Every motionID of the catalogue has a motion that ends by itself and whose blow makes hit
// areas; standing, moving, dying and lying dead have theirs.
TEST_F(PlayerMould, EveryCatalogueMotionBlowsOnceWithAKnownType) {
  const auto tables = content::LoadBuiltInItemTables();
  ASSERT_TRUE(tables.ok());
  std::set<int> motions;
  for (const auto& row : tables.tables.items)
    motions.insert(row.motionID);
  const auto& controller = *player->animator->runtimeAnimatorController();
  std::set<int> states;
  for (const auto& s : controller.states)
    states.insert(s.value);
  for (int value : {0, 1, 4, 5})
    EXPECT_TRUE(states.count(value)) << "state " << value;
  for (int motion : motions) {
    SCOPED_TRACE("motion " + std::to_string(motion));
    const AnimationClip* clip = nullptr;
    for (const auto& s : controller.states)
      if (s.value == motion) clip = &s.clip;
    ASSERT_TRUE(clip);
    EXPECT_FALSE(clip->loop);
    ASSERT_EQ(clip->events.size(), 1u);
    EXPECT_EQ(clip->events[0].functionName, "SetCollision");
    EXPECT_LT(clip->events[0].time, clip->length);
    EXPECT_TRUE(std::set<int>({0, 2, 3, 4, 5, 6, 7, 8, 100}).count(clip->events[0].intParameter));
  }
}

}  // namespace
}  // namespace pa::content::battle
