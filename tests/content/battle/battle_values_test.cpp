// A fight's values as the automation driver reads them by name.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "content/battle/register_battle.h"
#include "engine/runtime.h"
#include "game/battle/objects/object_base.h"
#include "platform/engine.h"

namespace pa::content::battle {
namespace {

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
  EXPECT_EQ(Inspector::ReadValue(*knight, "STR"), "0");
  GameObject* rock = GameObject::Create("Rock");
  EXPECT_EQ(Inspector::ReadValue(*rock, "HP"), std::nullopt);
  EXPECT_EQ(Inspector::ReadValue(*rock, "x"), "0.00") << "the engine's own values stay";
}

}  // namespace
}  // namespace pa::content::battle
