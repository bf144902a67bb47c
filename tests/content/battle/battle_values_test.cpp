// A fight's values as the automation driver reads them by name.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "content/battle/register_battle.h"
#include "engine/runtime.h"
#include "game/battle/objects/event_enemy.h"
#include "game/battle/objects/object_base.h"
#include "platform/engine.h"

namespace pa::content::battle {
namespace {

// Reads battle values off game objects by name and compares the text that comes back. Each test
// makes a Runtime, then calls RegisterBattleValues before it builds its objects and sets fields on
// their components. No frame is stepped, so the texts show the fields exactly as set. An object
// without the matching component answers nullopt, which is different from a zero.
class Body : public ObjectBase {};

TEST(BattleValues, AFightersStatusReadsByNameAndOtherObjectsHaveNone) {
  Runtime runtime;
  RegisterBattleValues();
  GameObject* knight = GameObject::Create("Player(Clone)");
  auto* body = knight->AddComponent<Body>();
  body->Status()->Name = "Knight";
  body->Status()->level = 12;
  body->Status()->HP = -3;
  body->Status()->ItemID = 105;
  EXPECT_EQ(Inspector::ReadValue(*knight, "Name"), "Knight");
  EXPECT_EQ(Inspector::ReadValue(*knight, "level"), "12");
  EXPECT_EQ(Inspector::ReadValue(*knight, "HP"), "-3");
  EXPECT_EQ(Inspector::ReadValue(*knight, "ItemID"), "105");
  // STR is never set here: an untouched status number reads as "0", not as nullopt.
  EXPECT_EQ(Inspector::ReadValue(*knight, "STR"), "0");
  GameObject* rock = GameObject::Create("Rock");
  EXPECT_EQ(Inspector::ReadValue(*rock, "HP"), std::nullopt);
  EXPECT_EQ(Inspector::ReadValue(*rock, "x"), "0.00") << "the engine's own values stay";
}

TEST(BattleValues, TheEventBossTellsTheDamageThisClientStillOwes) {
  Runtime runtime;
  RegisterBattleValues();
  GameObject* boss = GameObject::Create("Enemy_0003(Clone)");
  boss->AddComponent<EventEnemy>()->totalDamage = 57;
  EXPECT_EQ(Inspector::ReadValue(*boss, "unwritten"), "57");
  EXPECT_EQ(Inspector::ReadValue(*boss, "writing"), "false");
  GameObject* knight = GameObject::Create("Player(Clone)");
  knight->AddComponent<Body>();
  // This object has a status through Body but no EventEnemy, so a status alone is not enough for
  // these two names.
  EXPECT_EQ(Inspector::ReadValue(*knight, "unwritten"), std::nullopt);
  EXPECT_EQ(Inspector::ReadValue(*knight, "writing"), std::nullopt);
}

}  // namespace
}  // namespace pa::content::battle
