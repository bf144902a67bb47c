// The event boss on one client: which hits it counts, its writes to the shared record, its
// fall and drop, and the game manager's Event mode around it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/battle_fixture.h"
#include "game/battle/objects/event_enemy.h"
#include "game/battle/view/boss_hp_gauge.h"
#include "game/records/event_boss.h"
#include "platform/access/cloud_object_access.h"
#include "services/crypto/openssl_crypto.h"

namespace {

using Strings = std::vector<std::string>;
// The number in the name matches the enemyid of 3 that records get by default; a record with
// another id asks for another template.
constexpr const char* kBoss = "Enemy/Enemy_0003";

// Keeps the two sides of a boss apart: the row stored in the cloud, and the copy the boss in the
// scene works from. Tests change or read one side and step the runtime until an update carries the
// change over.
class EventEnemyTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    pa::InstallServices({.crypto = &crypto, .cloud = &cloud, .room = &room});
    // A static value shared by all tests, so it is set here and put back in TearDown.
    EventBossRecord::updateInterval = 60;
    pa::Resources::RegisterTemplate(kBoss, [](pa::GameObject& root) {
      auto* animator = root.AddComponent<pa::Animator>();
      auto controller = std::make_shared<pa::AnimatorController>();
      // The dying state is given 0.5, short enough that a test stepping one second finds the boss
      // already lying.
      controller->states = {{0, {"rage", 1, true, {}, {}}},
                            {EnemyObject::DEAD_ANIME, {"dying", 0.5f, false, {}, {}}},
                            {EnemyObject::DEAD_IDLE_ANIME, {"dead", 1, true, {}, {}}}};
      animator->SetController(controller);
      auto* boss = root.AddComponent<EventEnemy>();
      boss->animator = animator;
      boss->scale = 0.9f;
      boss->startPos = {0, 2.5f};
      boss->dropItem = 2;
      // 100 makes the drop certain and 0 rules it out, so tests need no control over the random
      // draw.
      boss->dropPer = 100;
    });
  }
  void TearDown() override {
    EventBossRecord::updateInterval = 60;
    BattleTest::TearDown();
  }

  // Takes cloud values rather than numbers so that a test can store a field of the wrong type,
  // such as a fraction or a text.
  pa::CloudObjectPtr Record(pa::CloudValue hp, pa::CloudValue vit = std::int64_t{20},
                            pa::CloudValue enemyid = std::int64_t{3}) {
    // The counter gives each record an id of its own, also across a fixture that is set up again
    // within one test.
    auto record = pa::CloudObject::WithoutData("eventboss", "boss" + std::to_string(++bosses));
    pa::CloudObjectAccess::SetField(*record, "hp", hp);
    pa::CloudObjectAccess::SetField(*record, "vit", vit);
    pa::CloudObjectAccess::SetField(*record, "enemyid", enemyid);
    cloud.classes["eventboss"].push_back(record);
    return record;
  }
  // maxhp 0: a record written without a maximum.
  EventEnemy* MakeBoss(std::int64_t hp, std::int64_t maxhp = 0) {
    pa::GameObject* o = pa::Object::Instantiate(pa::Resources::LoadTemplate(kBoss));
    auto* boss = o->GetComponent<EventEnemy>();
    // Shares the stored row's id but not its fields. A hit therefore shows in the stored row only
    // once the boss has written it.
    auto copy = pa::CloudObject::WithoutData("eventboss", Record(hp)->objectId());
    pa::CloudObjectAccess::SetField(*copy, "hp", hp);
    pa::CloudObjectAccess::SetField(*copy, "vit", std::int64_t{20});
    // The field is left out entirely at 0, since a missing maximum is the case to be tested, not a
    // maximum of 0.
    if (maxhp > 0) pa::CloudObjectAccess::SetField(*copy, "maxhp", maxhp);
    boss->SetUp(copy);
    return boss;
  }
  // Reads the stored row, not the copy held by the boss.
  std::int64_t Stored(EventEnemy* boss) {
    return cloud.Stored("eventboss", boss->eventBoss->objectId())->GetLong("hp");
  }
  // Past the next update and its answer.
  void NextUpdate() {
    runtime.StepSeconds(EventBossRecord::updateInterval + 0.5);
    // The answer arrives some frames after the request, so a test reading right after the interval
    // could still see the old values.
    runtime.StepFrames(3);
  }
  void Hit(EventEnemy* boss, int owner, int str) { boss->OnHitCollision(*MakeHit(owner, str)); }

  pa::OpenSslCrypto crypto;
  int bosses = 0;
};

TEST_F(EventEnemyTest, SetUpTakesItsStatusFromTheRecordAndItsPlaceFromTheTemplate) {
  EventEnemy* boss = MakeBoss(100);
  EXPECT_EQ(boss->Status()->HP, 100);
  EXPECT_EQ(boss->Status()->VIT, 20);
  EXPECT_FLOAT_EQ(boss->Status()->scale, 0.9f);
  EXPECT_EQ(boss->transform()->position(), (pa::Vector3{0, 2.5f, 0}));
}

// The gauge across the fight's top: out of the record's maximum, or full at the hit points the
// fight began with when the record has none.
TEST_F(EventEnemyTest, TheBossGaugeMeasuresTheHitPointsByTheRecordsMaximum) {
  struct Case {
    std::int64_t maxhp;
    int hp;  // after the set-up's 400
    const char* text;
    float fill;
  };
  const Case cases[] = {
      {1000, 400, "HP 400 / 1000", 0.4f},
      {1000, 250, "HP 250 / 1000", 0.25f},
      {0, 400, "HP 400", 1.0f},
      {0, 100, "HP 100", 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    pa::GameObject* frame = pa::GameObject::CreateUI("BossHp");
    auto* fill = pa::GameObject::CreateUI("Gauge", frame->transform())->AddComponent<pa::Image>();
    auto* text = pa::GameObject::CreateUI("HpText", frame->transform())->AddComponent<pa::Text>();
    auto* gauge = pa::GameObject::CreateUI("Canvas")->AddComponent<BossHpGauge>();
    gauge->gauge = fill;
    gauge->hpText = text;
    gauge->frame = frame;
    EventEnemy* boss = MakeBoss(400, c.maxhp);
    // Changed after SetUp but before the first frame. For 100 without a maximum the gauge must
    // still show 100 / 400 = 0.25; a start value picked up at the first frame would give a full
    // bar.
    boss->Status()->HP = c.hp;
    runtime.Step();
    EXPECT_TRUE(frame->activeSelf());
    EXPECT_EQ(text->text(), c.text);
    EXPECT_FLOAT_EQ(fill->fillAmount(), c.fill);
    pa::Object::Destroy(boss->gameObject());
    pa::Object::Destroy(gauge->gameObject());
    // The frame is not a child of the gauge's object, so it has to be destroyed separately.
    pa::Object::Destroy(frame);
    runtime.Step();
  }
}

TEST_F(EventEnemyTest, OnlyTheLocalPlayersHitsCountButEveryHitShowsItsNumber) {
  EventEnemy* boss = MakeBoss(100);
  struct Case {
    int owner, str;
    int counted;
    const char* shown;
  };
  const Case cases[] = {
      {kLocal, 5, 1, "1"},  // 5 against VIT 20: at least 1
      {kLocal, 50, 30, "30"},
      {2, 50, 0, "30"},      // another player's, replayed here: their client counts it
      {kLocal, 21, 1, "1"},  // a difference of 1 stays 1
  };
  int total = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.owner) + " str " + std::to_string(c.str));
    // Each case expects exactly one number in the log, so the earlier ones have to go.
    ClearLogs();
    // True even for the other player's hit: it uses up the area here although it takes nothing off
    // the boss.
    EXPECT_TRUE(boss->OnHitCollision(*MakeHit(c.owner, c.str)));
    total += c.counted;
    EXPECT_EQ(boss->totalDamage, total);
    // Damage is strength minus VIT, at least 1, and adds up over the cases: 1, 31, 31, 32, which
    // leaves 99, 69, 69 and 68.
    EXPECT_EQ(boss->Status()->HP, 100 - total);
    EXPECT_EQ(Logs("battle"), Strings{c.shown});
  }
}

TEST_F(EventEnemyTest, EachMinuteTheCountedDamageComesOffTheRecordOnce) {
  EventEnemy* boss = MakeBoss(100);
  Hit(boss, kLocal, 50);  // 30
  runtime.StepSeconds(EventBossRecord::updateInterval - 1);
  EXPECT_EQ(Stored(boss), 100);  // not before the minute is up
  NextUpdate();
  // 100 - 30. Damage sent twice would leave 40.
  EXPECT_EQ(Stored(boss), 70);
  // What has been written is taken out of the running total, or the next update would subtract it
  // again.
  EXPECT_EQ(boss->totalDamage, 0);
  EXPECT_EQ(boss->Status()->HP, 70);
  Hit(boss, kLocal, 40);  // 20
  NextUpdate();
  EXPECT_EQ(Stored(boss), 50);
  NextUpdate();  // nothing dealt: the update reads, and writes nothing
  EXPECT_EQ(Stored(boss), 50);
  EXPECT_FALSE(boss->dead);
}

TEST_F(EventEnemyTest, ADropWithEveryItemSlotTakenSaysNothingCameOfIt) {
  // Gives each empty slot the item of the first one, so that no place is left for the drop.
  for (auto& slot : record->itemList)
    if (slot.master->itemID == 0) slot.master = record->itemList[0].master;
  ASSERT_FALSE(record->ItemFree());
  EventEnemy* boss = MakeBoss(10);
  boss->dropPer = 100;
  Hit(boss, kLocal, 45);
  runtime.StepSeconds(EventBossRecord::updateInterval - 0.5);
  // Stops at the frame the boss falls; the cap ends the wait if it does not, and the assertion
  // below reports it.
  for (int frame = 0; frame < 60 && !boss->dead; ++frame)
    runtime.Step();
  ASSERT_TRUE(boss->dead);
  EXPECT_EQ(Logs("message"), Strings{"Boss Down! Item list full"});
}

TEST_F(EventEnemyTest, AWriteThatFindsNothingLeftFellsTheBossAndDrawsTheDrop) {
  for (int dropPer : {100, 0}) {
    SCOPED_TRACE(dropPer);
    record->itemList[3].Clear();
    EventEnemy* boss = MakeBoss(10);
    boss->dropPer = dropPer;
    Hit(boss, kLocal, 45);  // 25 against 10 left
    runtime.StepSeconds(EventBossRecord::updateInterval - 0.5);
    for (int frame = 0; frame < 60 && !boss->dead; ++frame)
      runtime.Step();
    // This fake keeps no floor at 0 (the backends do): the boss shows 0 all the same.
    EXPECT_EQ(Stored(boss), -15);
    EXPECT_EQ(boss->Status()->HP, 0);
    EXPECT_TRUE(boss->dead);
    EXPECT_EQ(Logs("message"), Strings{dropPer == 100 ? "Boss Down! Item Get!" : "Boss Down!"});
    // A cleared slot may have no master, so that is tested before its id is read.
    const bool dropped = record->itemList[1].master && record->itemList[1].master->itemID == 2;
    EXPECT_EQ(dropped, dropPer == 100);
    // The fallen boss falls, then lies; later hits are used up without a number.
    runtime.StepFrames(2);
    EXPECT_EQ(boss->animator->GetInteger("state"), EnemyObject::DEAD_ANIME);
    // Longer than the 0.5 of the dying state, so the change to lying has happened.
    runtime.StepSeconds(1);
    EXPECT_EQ(boss->animator->GetInteger("state"), EnemyObject::DEAD_IDLE_ANIME);
    ClearLogs();
    EXPECT_TRUE(boss->OnHitCollision(*MakeHit(kLocal, 45)));
    EXPECT_TRUE(Logs("battle").empty());
    // Nothing may gather on a fallen boss, or a later update would have damage to write for it.
    EXPECT_EQ(boss->totalDamage, 0);
    // Both passes share one item list; the item left by the first would look like a drop in the
    // second, where none may come.
    record->itemList[1].Clear();
    ClearLogs();
    pa::Object::Destroy(boss->gameObject());
  }
}

TEST_F(EventEnemyTest, ABossAlreadyAtZeroFallsOnThisClientToo) {
  EventEnemy* boss = MakeBoss(40);
  // Only the stored row changes, as when another client deals the last blow. This client has dealt
  // nothing and still holds 40, so it has to learn of the fall from what the update reads.
  cloud.Stored("eventboss", boss->eventBoss->objectId())->Set("hp", 0);
  NextUpdate();
  EXPECT_TRUE(boss->dead);
}

class EventModeTest : public EventEnemyTest {
 protected:
  void SetUp() override {
    EventEnemyTest::SetUp();
    // Set before the first step, which Join takes, so that the game manager starts out in this
    // mode.
    game->GameMode = GameManager::Mode::Event;
  }
  // Follows the order of a real connection, with a frame in between so the game can react to the
  // lobby before the room is entered. The last four frames cover the boss query and what is
  // created from its answer.
  void Join() {
    runtime.Step();
    room.ReachLobby();
    runtime.Step();
    room.EnterRoom(room.players);
    runtime.StepFrames(4);
  }
  // Going down also empties room.players, the list Join enters with, so another Join needs the
  // players set again.
  void Leaves() {
    room.GoDown();
    runtime.StepFrames(3);
  }
};

TEST_F(EventModeTest, WithoutAUsableBossTheGameEndsInTheMenu) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
  };
  const Case cases[] = {
      {"no boss", [] {}},
      {"only a fallen one", [this] { Record(std::int64_t{0}); }},
      {"the query fails",
       [this] {
         // The record is a usable one, so the failing query is the only thing that can end this
         // game.
         Record(std::int64_t{100});
         cloud.FailAlways(FakeCloud::Op::Find);
       }},
      {"no template 0012",
       [this] { Record(std::int64_t{100}, std::int64_t{20}, std::int64_t{12}); }},
      {"a fraction for vit", [this] { Record(std::int64_t{100}, 2.5); }},
      {"text for enemyid",
       [this] { Record(std::int64_t{100}, std::int64_t{20}, std::string("3")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Records and failures have to be in place before Join, which is when the boss is looked up.
    c.prepare();
    Join();
    EXPECT_FALSE(game->Player.get()) << "no character for a game that ends";
    EXPECT_FALSE(pa::Object::FindObjectOfType<EventEnemy>());
    EXPECT_TRUE(game->waiting);
    Leaves();
    EXPECT_EQ(loaded, Strings{"setting"});
    // A fresh scene for the next case.
    TearDown();
    loaded.clear();
    cloud.classes.clear();
    cloud.failWhen.clear();
    // Leaves a complete fixture after the last case too, since the test framework calls TearDown
    // once more when the test returns.
    SetUp();
  }
}

TEST_F(EventModeTest, TheBossComesFromTheFirstLiveRecordAndLeavingWritesItsDamage) {
  // At 0 hit points and with an id that has no template: picking this one would leave the game
  // without a boss.
  Record(std::int64_t{0}, std::int64_t{1}, std::int64_t{12});
  auto live = Record(std::int64_t{500});
  Join();
  auto* boss = pa::Object::FindObjectOfType<EventEnemy>();
  ASSERT_TRUE(boss);
  EXPECT_EQ(boss->eventBoss->objectId(), live->objectId());
  EXPECT_EQ(boss->Status()->HP, 500);
  ASSERT_TRUE(game->Player.get()) << "players come once the boss is there";
  Hit(boss, kLocal, 35);  // 15, within the minute
  pa::PointerEventData press;
  game->ClickReturnButton(Lattice::Input::TouchEventArgs(press));
  runtime.StepFrames(3);
  // 500 - 15. The press sets off the write itself; the minute of the regular update is nowhere
  // near over.
  EXPECT_EQ(live->GetLong("hp"), 485) << "written before the room is left";
  EXPECT_EQ(room.disconnects, 1);
  Leaves();
  EXPECT_EQ(loaded, Strings{"setting"});
}

TEST_F(EventModeTest, ALeaveWaitsForTheWriteAtMostThreeSecondsAndDoesNotHammerTheBackend) {
  Record(std::int64_t{500});
  Join();
  auto* boss = pa::Object::FindObjectOfType<EventEnemy>();
  ASSERT_TRUE(boss);
  Hit(boss, kLocal, 35);
  // Only from here on, so that joining and finding the boss still work.
  cloud.FailAlways(FakeCloud::Op::Save);
  pa::PointerEventData press;
  game->ClickReturnButton(Lattice::Input::TouchEventArgs(press));
  // Half a second short of the bound; the next step goes half a second past it.
  runtime.StepSeconds(EventEnemy::LEAVE_WRITE_SECONDS - 0.5);
  EXPECT_EQ(room.disconnects, 0) << "still trying to write";
  runtime.StepSeconds(1);
  EXPECT_EQ(room.disconnects, 1) << "gave up after the bound";
  // At least one retry, but with pauses: trying again in each frame of those seconds would go far
  // beyond 7.
  const int attempts = cloud.calls[FakeCloud::Op::Save];
  EXPECT_GE(attempts, 2);
  EXPECT_LE(attempts, 7);
  Leaves();
  // The failed write does not keep the player in the fight; the menu loads as after any other
  // leave.
  EXPECT_EQ(loaded, Strings{"setting"});
}

}  // namespace
