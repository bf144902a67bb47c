/*
 * Checks the status record that a battle object carries: its defaults, the attack and defence read
 * from it, and who shares it. An object starts with a record of its own, and a derived class can
 * put another in its place.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/runtime.h"
#include "game/battle/objects/object_base.h"
#include "platform/engine.h"

namespace {

// A derived kind as the characters and enemies are: it may swap the whole record.
class Fighter : public ObjectBase {
 public:
  // Swaps the pointer and copies no fields, so the caller and the object then hold one record.
  void Replace(std::shared_ptr<ObjectStatus> s) { status = std::move(s); }
};

TEST(ObjectBaseTest, EveryNewObjectStartsWithItsOwnDefaultStatus) {
  pa::Runtime runtime;
  auto* a = pa::GameObject::Create("A")->AddComponent<Fighter>();
  auto* b = pa::GameObject::Create("B")->AddComponent<Fighter>();
  for (const ObjectBase* o : {static_cast<ObjectBase*>(a), static_cast<ObjectBase*>(b)}) {
    const ObjectStatus& s = *o->Status();
    EXPECT_EQ(s.level, 0);
    EXPECT_EQ(s.Name, "");
    EXPECT_EQ(s.HP, 0);
    EXPECT_EQ(s.STR, 0);
    EXPECT_EQ(s.VIT, 0);
    EXPECT_EQ(s.ItemID, 0);
    EXPECT_FLOAT_EQ(s.scale, 0.2f);
  }
  EXPECT_NE(a->Status(), b->Status()) << "two objects must not share one record";
}

TEST(ObjectBaseTest, AttackAndDefenseAreStrengthAndVitality) {
  ObjectStatus s;
  s.STR = 37;
  // Nothing is clamped here: a negative VIT comes back as a negative defence.
  s.VIT = -4;
  EXPECT_EQ(s.GetAttack(), 37);
  EXPECT_EQ(s.GetDefense(), -4);
}

TEST(ObjectBaseTest, AReplacedRecordIsSharedWithWhoeverBuiltIt) {
  pa::Runtime runtime;
  auto* fighter = pa::GameObject::Create("Player")->AddComponent<Fighter>();
  auto built = std::make_shared<ObjectStatus>();
  built->Name = "Knight";
  built->HP = 120;
  fighter->Replace(built);
  // 120 - 130 gives -10, which the object must report without being told of the change.
  built->HP -= 130;  // a hit may take HP below zero; the object sees the same copy
  EXPECT_EQ(fighter->Status()->Name, "Knight");
  EXPECT_EQ(fighter->Status()->HP, -10);
}

}  // namespace
