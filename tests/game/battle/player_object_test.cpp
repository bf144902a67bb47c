/*
 * Checks a character in battle: who can hurt it, what a hit or a kill pays, how it looks, moves
 * and attacks, and how it dies. The owner's client decides on hits and death and tells the room
 * through HPChangeRPC, PlayerExpRPC and SetupRPC. The tests read those calls from the fake room,
 * or dispatch them to a remote copy to play the other client's part. A remote copy takes its hit
 * points from the reports and does not work them out from hits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/battle_fixture.h"
#include "game/battle/objects/field_bounds.h"
#include "game/ui/cross_platform_input_manager.h"

namespace {

using Mode = GameManager::Mode;
using Strings = std::vector<std::string>;

class PlayerObjectTest : public BattleTest {};

// The damage is STR - VIT, raised to 1 when that is less: 10 against 12 gives 1, not -2, and 14
// against 12 gives 2. The same number is written to the battle log.
TEST_F(PlayerObjectTest, DamageIsStrengthMinusVitalityAndAtLeastOne) {
  struct Case {
    int str, vit, damage;
  };
  for (const Case c : {Case{10, 12, 1}, Case{13, 12, 1}, Case{14, 12, 2}, Case{40, 0, 40}}) {
    PlayerObject* me = MakeLocalPlayer(1, c.vit);
    EXPECT_TRUE(me->OnHitCollision(*MakeHit(2, c.str)));
    EXPECT_EQ(me->Status()->HP, 100 - c.damage) << c.str << " against " << c.vit;
    EXPECT_EQ(Logs("battle").back(), std::to_string(c.damage));
  }
}

// Death needs hit points below zero. 10 - 10 = 0 leaves the character alive, and one point more
// brings it to -1 and kills it. After that a hit returns false and changes nothing.
TEST_F(PlayerObjectTest, HitPointsOfExactlyZeroAreStillAlive) {
  PlayerObject* me = MakeLocalPlayer();
  me->Status()->HP = 10;
  me->OnHitCollision(*MakeHit(2, 10));
  EXPECT_EQ(me->Status()->HP, 0);
  EXPECT_FALSE(me->dead);
  me->OnHitCollision(*MakeHit(2, 1));
  EXPECT_TRUE(me->dead);
  EXPECT_FALSE(me->OnHitCollision(*MakeHit(2, 50)));  // the dead take nothing
  EXPECT_EQ(me->Status()->HP, -1);
}

// Battle takes hits from any owner but oneself, Event takes none, and Zonbi takes those with owner
// -1 and none from players.
TEST_F(PlayerObjectTest, WhoMayHurtWhomFollowsTheMode) {
  struct Case {
    Mode mode;
    int owner;
    bool remoteCopy;
    bool taken;
  };
  const Case cases[] = {
      {Mode::Battle, 2, false, true},       {Mode::Battle, -1, false, true},
      {Mode::Battle, kLocal, false, false},  // never one's own hit area
      {Mode::Battle, 2, true, false},        // only the owner's copy takes hits
      {Mode::Event, 2, false, false},       {Mode::Event, -1, false, false},
      {Mode::Zonbi, 3, false, false},       {Mode::Zonbi, -1, false, true},
      {Mode::Zonbi, kLocal, false, false},
  };
  for (const Case& c : cases) {
    game->GameMode = c.mode;
    PlayerObject* target = c.remoteCopy ? MakePlayer(3) : MakeLocalPlayer();
    const bool taken = target->OnHitCollision(*MakeHit(c.owner, 20));
    EXPECT_EQ(taken, c.taken) << "mode " << static_cast<int>(c.mode) << " owner " << c.owner
                              << (c.remoteCopy ? " remote copy" : "");
    EXPECT_EQ(target->Status()->HP, c.taken ? 80 : 100);
  }
  // Counts the calls of the whole loop: the two hits taken in Battle each sent one.
  EXPECT_TRUE(room.CallsOf("HPChangeRPC").size() == 2u);  // Battle only; Zonbi sends nothing
}

// The gain is the attacker's level minus one's own, and nothing when that is zero or less: 15 - 12
// = 3, while 10 against 12 gives 0.
TEST_F(PlayerObjectTest, AHitFromAStrongerPlayerGivesTheDifferenceInExperience) {
  struct Case {
    int attackerLevel, gained;
  };
  for (const Case c : {Case{15, 3}, Case{13, 1}, Case{12, 0}, Case{10, 0}}) {
    record->level = 12;
    record->exp = 0;
    PlayerObject* me = MakeLocalPlayer(12);
    // The attacker has to stand in the scene, because the hit carries an owner number and the
    // level is read from that owner's character.
    PlayerObject* rival = MakePlayer(2, c.attackerLevel);
    me->OnHitCollision(*MakeHit(2, 5));
    EXPECT_EQ(record->exp, c.gained) << "hit by level " << c.attackerLevel;
    // Both go before the next case, or a search for actor 2 could find the old rival with its old
    // level.
    pa::Object::Destroy(rival->gameObject());
    pa::Object::Destroy(me->gameObject());
    runtime.Step();
  }
}

// The reward is 100 for each level of the victim, so level 7 pays 700, and it is addressed to
// actor 2 instead of a group. The others get the hit points below zero, 3 - 10 = -7, which is how
// they learn of the death.
TEST_F(PlayerObjectTest, AKillingHitCreditsTheKillerAloneAndReportsTheNegativeHitPoints) {
  record->level = 7;
  PlayerObject* me = MakeLocalPlayer(7);
  me->Status()->HP = 3;
  me->OnHitCollision(*MakeHit(2, 10));
  ASSERT_TRUE(me->dead);
  const auto exp = room.CallsOf("PlayerExpRPC");
  ASSERT_EQ(exp.size(), 1u);
  EXPECT_FALSE(exp[0].target.has_value());
  EXPECT_EQ(exp[0].actor, 2);
  EXPECT_EQ(pa::RoomArg<std::int32_t>(exp[0].args, 0), 700);
  const auto hp = room.CallsOf("HPChangeRPC");
  ASSERT_EQ(hp.size(), 1u);
  EXPECT_EQ(hp[0].target, pa::RpcTarget::Others);
  EXPECT_EQ(pa::RoomArg<std::int32_t>(hp[0].args, 0), -7);
}

// Actor 9 is not in the room, so there is nobody to address the reward to; the report of the hit
// points must go out regardless.
TEST_F(PlayerObjectTest, AKillerWhoLeftTheRoomGetsNoExperienceButTheOthersHearTheHitPoints) {
  PlayerObject* me = MakeLocalPlayer();
  me->Status()->HP = 0;
  me->OnHitCollision(*MakeHit(9, 10));
  EXPECT_TRUE(me->dead);
  EXPECT_TRUE(room.CallsOf("PlayerExpRPC").empty());
  EXPECT_EQ(room.CallsOf("HPChangeRPC").size(), 1u);
}

// Plays the killer's side. The reward arrives on the victim's copy, yet it is the local player's
// record that gains. The blow and the death report come first because the reward counts only with
// both.
TEST_F(PlayerObjectTest, PlayerExpRPCCreditsTheReceivingClientsOwnPlayer) {
  MakeLocalPlayer();
  PlayerObject* victim = MakePlayer(2);
  victim->OnHitCollision(*MakeHit(kLocal, 10));  // the local character's blow, seen here
  pa::NetworkView* view = victim->networkView();
  pa::NetworkViewAccess::Dispatch(*view, "HPChangeRPC", {std::int32_t{-4}}, {2});
  pa::NetworkViewAccess::Dispatch(*view, "PlayerExpRPC", {std::int32_t{100}}, {2});
  EXPECT_EQ(record->level, 1);  // 100 is not more than NextExp 100
  EXPECT_EQ(record->exp, 100);
}

// Anyone in the room can send "PlayerExpRPC"; only the kill of a character the local one has
// just hit credits, with that player's own reward, once.
TEST_F(PlayerObjectTest, PlayerExpRPCCountsOnlyForAFreshKillWithItsOwnReward) {
  struct Case {
    const char* what;
    bool hit;
    // Two seconds after the blow still counts and four no longer does, so the limit lies between
    // them.
    float secondsAfterHit;
    bool deathFirst;  // the death report before the reward
    bool dies;
    std::int32_t exp;
    int sends;
    int gained;
  };
  // The victim is level 7, so 700 is the one amount accepted; a different one is refused outright,
  // not cut down to 700. A reward that comes before the death report is held until the report
  // arrives.
  const Case cases[] = {
      {"a kill, death report first", true, 0, true, true, 700, 1, 700},
      {"a kill, reward first", true, 0, false, true, 700, 1, 700},
      {"a kill two seconds after the blow", true, 2, true, true, 700, 1, 700},
      {"the reward sent twice", true, 0, true, true, 700, 2, 700},
      {"never hit by this client", false, 0, true, true, 700, 1, 0},
      {"hit too long ago", true, 4, true, true, 700, 1, 0},
      {"not dead", true, 0, true, false, 700, 1, 0},
      {"more than the level pays", true, 0, true, true, 2147483647, 1, 0},
      {"less than the level pays", true, 0, true, true, 100, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // High enough that 700 does not raise the level, so exp shows the gain directly.
    record->level = 50;
    record->exp = 0;
    MakeLocalPlayer(50);
    PlayerObject* victim = MakePlayer(2, 7);
    pa::NetworkView* view = victim->networkView();
    if (c.hit) victim->OnHitCollision(*MakeHit(kLocal, 10));
    runtime.StepSeconds(c.secondsAfterHit);
    // A report of 40 leaves the victim alive, so the reward after it must not count.
    const pa::RoomValues death{std::int32_t{c.dies ? -3 : 40}};
    if (c.deathFirst) pa::NetworkViewAccess::Dispatch(*view, "HPChangeRPC", death, {2});
    for (int i = 0; i < c.sends; ++i)
      pa::NetworkViewAccess::Dispatch(*view, "PlayerExpRPC", {c.exp}, {2});
    if (!c.deathFirst) pa::NetworkViewAccess::Dispatch(*view, "HPChangeRPC", death, {2});
    EXPECT_EQ(record->exp, c.gained);
    EXPECT_EQ(record->level, 50);
    // Victim and local character are made anew for each case, so a blow or a paid reward does not
    // carry over.
    pa::Object::Destroy(victim->gameObject());
    pa::Object::Destroy(game->Player->gameObject());
    runtime.Step();
  }
}

// The first report only sets the hit points, since there is nothing yet to compare it with. A
// later one that is lower shows the difference as damage: 120 - 95 = 25.
TEST_F(PlayerObjectTest, ARemoteCopyShowsTheReportedLossesAndHoldsTheReportedHitPoints) {
  PlayerObject* copy = MakePlayer(2);
  copy->Status()->HP = 0;  // no report yet
  pa::NetworkView* view = copy->networkView();
  pa::NetworkViewAccess::Dispatch(*view, "HPChangeRPC", {std::int32_t{120}}, {2});
  EXPECT_EQ(copy->Status()->HP, 120);
  EXPECT_TRUE(Logs("battle").empty());
  pa::NetworkViewAccess::Dispatch(*view, "HPChangeRPC", {std::int32_t{95}}, {2});
  EXPECT_EQ(copy->Status()->HP, 95);
  EXPECT_EQ(Logs("battle"), Strings{"25"});
  // A string stands where a number belongs; the call is dropped and the last good value stays.
  pa::NetworkViewAccess::Dispatch(*view, "HPChangeRPC", {std::string("bad")},
                                  {2});  // a broken call changes nothing
  EXPECT_EQ(copy->Status()->HP, 95);
}

// A second SetupRPC must not rename the copy, change its values or mount a second weapon. Once
// isSetUp is true the call is ignored.
TEST_F(PlayerObjectTest, OnlyTheFirstIntroductionOfARemoteCopyCounts) {
  PlayerObject* copy = MakePlayer(2, 0);
  pa::NetworkView* view = copy->networkView();
  // The values are read by position: name, level, STR, VIT and item.
  const pa::RoomValues first{std::string("Rival"), std::int32_t{15}, std::int32_t{30},
                             std::int32_t{9}, std::int32_t{1}};
  pa::NetworkViewAccess::Dispatch(*view, "SetupRPC", first, {2});
  pa::NetworkViewAccess::Dispatch(
      *view, "SetupRPC",
      {std::string("Other"), std::int32_t{2}, std::int32_t{3}, std::int32_t{4}, std::int32_t{1}},
      {2});
  const ObjectStatus& s = *copy->Status();
  EXPECT_TRUE(copy->isSetUp);
  EXPECT_EQ(s.Name, "Rival");
  EXPECT_EQ(s.level, 15);
  EXPECT_EQ(s.STR, 30);
  EXPECT_EQ(s.VIT, 9);
  EXPECT_EQ(s.ItemID, 1);
  EXPECT_EQ(s.HP, 100);                           // not sent
  EXPECT_EQ(copy->weaponRight->childCount(), 1);  // the look loaded once
  EXPECT_FLOAT_EQ(copy->MoveSpeed, 3.5f);
}

// Sprites are found by the number at the end of their name, not by their place in the sheet, which
// is why the sheet here starts with 6.
TEST_F(PlayerObjectTest, TheLookTakesEachSlotsSpriteFromTheNumberedSheet) {
  std::vector<pa::SpriteRef> sheet;
  for (const char* name : {"chara_0007_6", "chara_0007_0", "chara_0007_1", "chara_0007_2",
                           "chara_0007_4", "chara_0007_5"}) {
    auto sprite = std::make_shared<pa::Sprite>();
    sprite->name = name;
    sheet.push_back(sprite);
  }
  // The sheet has to be registered before SetUp, which looks it up as equipNo padded to four
  // digits: 7 gives "chara_0007".
  pa::Resources::RegisterSpriteSheet("Player/Textures/chara_0007", sheet);
  PlayerObject* me = MakeLocalPlayer();
  auto status = std::make_shared<ObjectStatus>();
  status->ItemID = 1;  // equipNo 7
  me->SetUp(status);
  // Slots 4 and 5 share sprite 4, and slots 6 and 7 share sprite 5. The sheet has no sprite 3, so
  // slot 3 ends up empty.
  const char* want[] = {"chara_0007_0", "chara_0007_1", "chara_0007_2",
                        nullptr,        "chara_0007_4", "chara_0007_4",
                        "chara_0007_5", "chara_0007_5", "chara_0007_6"};
  for (std::size_t i = 0; i < 9; ++i) {
    const pa::SpriteRef& got = me->equipSprites[i]->sprite();
    if (!want[i])
      EXPECT_FALSE(got) << "slot " << i;
    else
      EXPECT_EQ(got ? got->name : "", want[i]) << "slot " << i;
  }
  const auto intro = room.CallsOf("SetupRPC");
  ASSERT_EQ(intro.size(), 1u);
  EXPECT_EQ(intro[0].target, pa::RpcTarget::Others);
}

TEST_F(PlayerObjectTest, AnItemMissingFromTheCatalogueKeepsTheTemplatesLook) {
  PlayerObject* me = MakeLocalPlayer();
  auto status = std::make_shared<ObjectStatus>();
  status->ItemID = 77;
  me->SetUp(status);
  EXPECT_EQ(me->weaponRight->childCount(), 0);
  EXPECT_FLOAT_EQ(me->MoveSpeed, 3);
}

// The item names a weapon for the left hand alone. "bow" is looked up as "Weapon/bow", so the
// template is registered under that path before SetUp.
TEST_F(PlayerObjectTest, EachHandMountsOnlyTheWeaponItsPathNames) {
  ItemMasterData bow = Row(4, 1002, 500, "", 0);
  bow.weaponPathLeft = "bow";
  catalogue->itemMasterList.push_back(bow);
  pa::Resources::RegisterTemplate("Weapon/bow", [](pa::GameObject& root) { root.SetName("Bow"); });
  PlayerObject* me = MakeLocalPlayer();
  auto status = std::make_shared<ObjectStatus>();
  status->ItemID = 4;
  me->SetUp(status);
  EXPECT_EQ(me->weaponRight->childCount(), 0);
  ASSERT_EQ(me->weaponLeft->childCount(), 1);
  EXPECT_EQ(me->weaponLeft->GetChild(0)->gameObject()->name(), "Bow");
}

// The input is reduced to its direction, so {0, 5}, {30, 0} and {-0.01, 0} each move one step of
// MoveSpeed x deltaTime. A scale of 1 faces left and -1 faces right; vertical input leaves it
// alone. The first move also ends the auto attack.
TEST_F(PlayerObjectTest, MovementUsesOnlyTheDirectionAndTurnsOnlyOnSidewaysInput) {
  PlayerObject* me = MakeLocalPlayer();
  me->SetAuto();
  const float step = me->MoveSpeed * pa::Time::deltaTime();
  me->AxisEvent({0, 5});
  EXPECT_FALSE(me->bAuto);
  EXPECT_NEAR(me->transform()->position().y, step, 1e-6);
  EXPECT_EQ(me->transform()->localScale().x, 1);
  EXPECT_EQ(State(me), PlayerObject::STATE_MOVE);
  me->AxisEvent({30, 0});
  EXPECT_EQ(me->transform()->localScale().x, -1);  // faces right
  EXPECT_NEAR(me->transform()->position().x, step, 1e-6);
  me->AxisEvent({0, 0});
  EXPECT_EQ(State(me), PlayerObject::STATE_STAND);
  me->AxisEvent({-0.01f, 0});
  // The last input undoes the step to the right in full, which brings x back to 0 however weak it
  // was.
  EXPECT_EQ(me->transform()->localScale().x, 1);
  EXPECT_NEAR(me->transform()->position().x, 0, 1e-6);
}

TEST_F(PlayerObjectTest, AutoAttackRepeatsTheWeaponsMotionUntilTheFirstMove) {
  JoinGame();
  PlayerObject* me = game->Player.get();
  me->SetAuto();
  runtime.Step();
  EXPECT_EQ(State(me), 1000);  // the equipped item's motionID
  EXPECT_EQ(record->EquipItem().exp, 2);
  runtime.StepSeconds(kAttackLength * 3.5);
  // The attacks start at 0, 1, 2 and 3 motion lengths, so 3.5 lengths hold four of them, and 4 x 2
  // = 8.
  EXPECT_EQ(record->EquipItem().exp, 8);  // four attacks so far, each AddWeaponExp(2)
  me->AxisEvent({1, 0});
  runtime.StepSeconds(kAttackLength * 2);
  EXPECT_FALSE(me->bAuto);
  EXPECT_EQ(record->EquipItem().exp, 8);
}

// The state can read 1003 for two attacks in a row when the stand between them never arrives. The
// copy therefore watches ATTACK_COUNT, and a new count restarts the motion although the state is
// the same.
TEST_F(PlayerObjectTest, ARemoteCopyReplaysAnAttackWhoseStandItNeverSaw) {
  PlayerObject* copy = MakePlayer(2);
  copy->animator->SetInteger("state", 1003);
  copy->animator->SetInteger(PlayerObject::ATTACK_COUNT, 1);
  runtime.StepSeconds(kAttackLength * 2);
  // The first motion must have run out before the count changes, so that a low time afterwards can
  // only come from a restart.
  EXPECT_GE(copy->animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1);
  copy->animator->SetInteger(PlayerObject::ATTACK_COUNT, 2);  // still 1003: a second attack
  runtime.StepFrames(2);
  EXPECT_LT(copy->animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
}

TEST_F(PlayerObjectTest, ADeadCharacterLiesDownAndGoesToTheDeadSceneAfterFiveSeconds) {
  JoinGame();
  PlayerObject* me = game->Player.get();
  me->Status()->HP = 0;
  me->OnHitCollision(*MakeHit(2, 100));
  runtime.Step();
  EXPECT_EQ(State(me), PlayerObject::STATE_DYING);
  runtime.StepSeconds(1);
  EXPECT_EQ(State(me), PlayerObject::STATE_DEAD);
  me->AxisEvent({1, 0});
  EXPECT_EQ(me->transform()->localScale().x, 1);  // ignores movement
  runtime.StepSeconds(3.5);
  EXPECT_FALSE(game->waiting);
  runtime.StepSeconds(1);
  EXPECT_TRUE(game->waiting);
  // The dead scene too loads only after the disconnect is reported.
  room.GoDown();
  runtime.StepFrames(3);
  EXPECT_EQ(loaded, Strings{"dead"});
}

TEST_F(PlayerObjectTest, TheFieldsEdgesHoldTheLocalCharacterAndLeaveCopiesToTheirOwners) {
  auto* edges = pa::GameObject::Create("Field")->AddComponent<FieldBounds>();
  // The area is a corner and a size, so x runs from -2 to 2 and y from -3 to 3; (5, -9) is
  // therefore held at (2, -3).
  edges->area = {-2, -3, 4, 6};
  PlayerObject* me = MakeLocalPlayer();
  PlayerObject* copy = MakePlayer(2);
  me->transform()->SetPosition({5, -9, 0});
  // The copy is put at the same place outside and must stay there: its position is its owner's to
  // correct.
  copy->transform()->SetPosition({5, -9, 0});
  runtime.Step();
  EXPECT_EQ(me->transform()->position(), (pa::Vector3{2, -3, 0}));
  EXPECT_EQ(copy->transform()->position(), (pa::Vector3{5, -9, 0}));
}

}  // namespace
