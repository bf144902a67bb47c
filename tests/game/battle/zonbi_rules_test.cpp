// The Zonbi room rules: stage arithmetic, the master's timeline of pauses, set-ups and waves,
// the death count, lives lost on departure, the briefing of a joining player, keys, and the
// hand-over to a new master.

#include "zonbi_fixture.h"

namespace {

using State = GameRuleManager::State;

// The limit on zombies for each player grows as 4 * stage: stage 24 gives 96, stage 25 meets the
// cap of 100 exactly, and stage 60 would give 240 without it.
TEST(ZonbiArithmetic, PopMaxIsFourPerStageUpToTheCap) {
  for (auto [stage, popMax] : {std::pair{1, 4}, {2, 8}, {24, 96}, {25, 100}, {60, 100}})
    EXPECT_EQ(GameRuleManager::PopMaxOf(stage), popMax) << "stage " << stage;
}

TEST(ZonbiArithmetic, AWaveSendsRemainingLessDeathsStillNeededOnlyWhenRemainingIsGreater) {
  struct Case {
    int remaining, zonbiNum, pop;
  };
  // The number needed is subtracted only when remaining is strictly greater: 6 remaining with 5
  // needed gives 6 - 5 = 1, while 6 with 6 needed gives the full 6.
  for (Case c : {Case{4, 20, 4}, Case{6, 5, 1}, Case{6, 7, 6}, Case{6, 6, 6}, Case{4, 1, 3},
                 Case{4, 3, 1}, Case{1, 0, 1}})
    EXPECT_EQ(GameRuleManager::WavePop(c.remaining, c.zonbiNum), c.pop)
        << c.remaining << " remaining, " << c.zonbiNum << " needed";
}

TEST(ZonbiArithmetic, TheChestShowsWhenTheRollIsBelowTheStage) {
  struct Case {
    int roll, stage;
    bool shown;
  };
  // The comparison is strict, so a roll equal to the stage hides the chest: 99 fails at stage 99
  // and passes at stage 100.
  for (Case c : {Case{1, 1, false}, Case{0, 1, true}, Case{1, 2, true}, Case{98, 99, true},
                 Case{99, 99, false}, Case{99, 100, true}})
    EXPECT_EQ(GameRuleManager::DropShown(c.roll, c.stage), c.shown)
        << "roll " << c.roll << " at stage " << c.stage;
}

TEST(ZonbiArithmetic, AZombieScalesWithItsStage) {
  struct Case {
    int stage;
    ZonbiEnemy::Level level;
  };
  // Template values per stage level: hp 10, vit 1, str 3.
  for (Case c : {Case{0, {1, 0.8f, 0, 0, 0, 0}}, Case{1, {1, 0.8f, 10, 1, 3, 4}},
                 Case{9, {1, 0.8f, 90, 9, 27, 36}}, Case{10, {2, 1.0f, 200, 20, 60, 80}},
                 Case{25, {3, 1.2f, 750, 75, 225, 300}}}) {
    // The expected rows follow a rate of 1 + stage / 10 in whole numbers, which multiplies stage
    // and template value alike. Stage 25 has rate 3, so HP is 10 * 25 * 3 = 750, STR is 3 * 25 * 3
    // = 225 and the points are 4 * 25 * 3 = 300. Speed starts at 0.8 and gains 0.2 for each step
    // of the rate. At stage 0 the products vanish but rate and speed keep their base values.
    const ZonbiEnemy::Level got = ZonbiEnemy::LevelOf(c.stage, 10, 1, 3);
    EXPECT_FLOAT_EQ(got.levelRate, c.level.levelRate) << "stage " << c.stage;
    EXPECT_FLOAT_EQ(got.speed, c.level.speed) << "stage " << c.stage;
    EXPECT_EQ(got.HP, c.level.HP) << "stage " << c.stage;
    EXPECT_EQ(got.VIT, c.level.VIT) << "stage " << c.stage;
    EXPECT_EQ(got.STR, c.level.STR) << "stage " << c.stage;
    EXPECT_EQ(got.point, c.level.point) << "stage " << c.stage;
  }
}

// Adds nothing to the fixture; the subclass only gives these tests a suite name of their own.
class ZonbiRulesTest : public ZonbiTest {};

TEST_F(ZonbiRulesTest, StageOneStartsAfterThePauseAndItsFirstWaveSendsFourToEveryPlayer) {
  StartZonbi();
  EXPECT_EQ(rules->state, State::Delay);
  EXPECT_EQ(rules->playerLife, 4);
  // The two waits bracket the opening pause: nothing may be sent by 9.5 s, and the set-up must be
  // out by 10.2 s.
  Wait(9.5);
  EXPECT_TRUE(room.calls.empty());
  Wait(0.7);
  runtime.Step();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"GameStateRPC>others", "SetUpRPC>all"}));
  // The state numbers seen in these tests are 0 just before a set-up, 1 in the briefing while the
  // state is Game, 2 at the end and 3 when a pause begins.
  EXPECT_EQ(Arg<std::int32_t>(room.calls[0]), 0);
  EXPECT_EQ(Arg<std::int16_t>(room.calls[1]), 1);
  EXPECT_EQ(rules->state, State::Game);
  EXPECT_EQ(rules->stageLevel, 1);
  // The deaths needed are 20 per stage; the next test sees 40 at stage 2.
  EXPECT_EQ(rules->zonbiNum, 20);
  EXPECT_EQ(rules->popMax, 4);
  EXPECT_EQ(zonbi->stage, 1) << "the best stage reached";

  room.calls.clear();
  // Waves come about 4 s apart. Nobody holds a zombie yet, so each player has 4 - 0 = 4 remaining,
  // and with 20 needed WavePop leaves that at 4. Each call goes to one player, who makes the
  // zombies there.
  Wait(4.1);
  ASSERT_EQ(Sent(), (std::vector<std::string>{"EnemyPopRPC>1", "EnemyPopRPC>2", "EnemyPopRPC>3"}));
  for (const auto& c : room.calls)
    EXPECT_EQ(Arg<std::int16_t>(c), 4);
  room.calls.clear();
  // The first wave was added to the counts at once, so 4 - 4 leaves nothing to send until a death
  // is reported.
  Wait(4.1);
  EXPECT_TRUE(room.calls.empty()) << "every player holds popMax already";
}

TEST_F(ZonbiRulesTest, TwentyDeathsClearTheStageAndALaterDeathRestartsThePause) {
  StartZonbi();
  Wait(10.5);
  // Nineteen deaths bring zonbiNum from 20 down to 1, so the stage must still be running; the next
  // one clears it.
  for (int i = 0; i < 19; ++i)
    Receive("EnemyDeadRPC", {std::int32_t{2}}, 2);
  EXPECT_EQ(rules->state, State::Game);
  room.calls.clear();
  Receive("EnemyDeadRPC", {std::int32_t{3}}, 3);
  EXPECT_EQ(rules->state, State::Delay);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"GameStateRPC>others"}));
  EXPECT_EQ(Arg<std::int32_t>(room.calls[0]), 3);
  const float first = rules->delayTime;
  Wait(5);
  // A straggler reported during the pause sets delayTime anew. At 9 s after it, 14 s after the
  // first clear, the pause still holds; only at 10.5 s after it has stage 2 begun.
  Receive("EnemyDeadRPC", {std::int32_t{3}}, 3);
  EXPECT_GT(rules->delayTime, first + 4.9f);
  Wait(9);
  EXPECT_EQ(rules->state, State::Delay);
  Wait(1.5);
  EXPECT_EQ(rules->stageLevel, 2);
  EXPECT_EQ(rules->zonbiNum, 40);
}

TEST_F(ZonbiRulesTest, ADeathCountsForThePlayerTheServerSaysSentIt) {
  StartZonbi();
  Wait(14.5);  // stage 1 and its first wave
  ASSERT_EQ(rules->zonbiList[2], 4);
  Receive("EnemyDeadRPC", {std::int32_t{3}}, 2);  // names player 3, sent by player 2
  // The count to lower is picked by the sender, not by the argument: player 2 goes from 4 to 3,
  // player 3 stays at 4, and the shared total falls from 20 to 19.
  EXPECT_EQ(rules->zonbiList[2], 3);
  EXPECT_EQ(rules->zonbiList[3], 4);
  EXPECT_EQ(rules->zonbiNum, 19);
}

TEST_F(ZonbiRulesTest, CallsOfTheMasterFromAnotherPlayerAreIgnored) {
  StartZonbi();
  // The local player is master here, so senders 2 and 3 have no right to these calls. Each
  // argument differs from the current value, so that an accepted call would show: stage 9 against
  // 0, life 0 against 4, 50 zombies against none.
  Receive("SetUpRPC", {std::int16_t{9}}, 2);
  Receive("GameStateRPC", {std::int32_t{2}}, 3);
  Receive("UpdateLifeRPC", {std::int32_t{0}}, 2);
  Receive("EnemyPopRPC", {std::int16_t{50}}, 2);
  EXPECT_EQ(rules->stageLevel, 0);
  EXPECT_EQ(rules->state, State::Delay);
  EXPECT_EQ(rules->playerLife, 4);
  EXPECT_EQ(Zombies(), 0);
}

TEST_F(ZonbiRulesTest, FourDeparturesEndTheGameAndAFifthChangesNothing) {
  StartZonbi();
  // Every departure costs one life of the four, even though the same player is named three times.
  for (int life : {3, 2, 1}) {
    room.calls.clear();
    rules->OnPlayerLeftRoom(FakeRoom::Player(2, "Rival"));
    EXPECT_EQ(rules->playerLife, life);
    ASSERT_EQ(Sent(), (std::vector<std::string>{"UpdateLifeRPC>others"}));
    EXPECT_EQ(Arg<std::int32_t>(room.calls[0]), life);
  }
  room.calls.clear();
  // The last life is announced by the state change alone; no UpdateLifeRPC goes with it.
  rules->OnPlayerLeftRoom(FakeRoom::Player(3, "Third"));
  EXPECT_EQ(rules->state, State::End);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"GameStateRPC>others"}));
  EXPECT_EQ(Arg<std::int32_t>(room.calls[0]), 2);
  room.calls.clear();
  rules->OnPlayerLeftRoom(FakeRoom::Player(4, "Late"));
  rules->OnPlayerEnteredRoom(FakeRoom::Player(5, "Later"));
  Receive("EnemyDeadRPC", {std::int32_t{2}}, 2);
  EXPECT_EQ(rules->playerLife, 0);
  EXPECT_TRUE(room.calls.empty()) << "no lives, briefings or counts after the end";
  // 3.8 s and then 4.2 s after the end lie on either side of the 4 s delay.
  Wait(3.8);
  EXPECT_FALSE(game->waiting);
  Wait(0.4);
  EXPECT_TRUE(game->waiting) << "the master leaves for the dead scene 4 s after the end";
  room.GoDown();
  runtime.StepFrames(3);
  EXPECT_EQ(loaded, (std::vector<std::string>{"dead"}));
}

TEST_F(ZonbiRulesTest, AJoiningPlayerIsBriefedInOrderThenGetsEveryReleasedKey) {
  StartZonbi();
  Wait(10.5);
  // The fields are set by hand to values that differ from one another, so that a briefing with
  // swapped arguments would fail.
  rules->stageLevel = 3;
  rules->state = State::Game;
  rules->playerLife = 2;
  key1->Release();
  power1->Release();
  room.calls.clear();
  rules->OnPlayerEnteredRoom(FakeRoom::Player(4, "Late"));
  // The briefing goes to the newcomer alone, but the keys are sent to all; players who have
  // already recorded an id ignore the repeat.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"GameStateRPC>4", "UpdateLifeRPC>4", "SetUpRPC>4",
                                              "KeyRPC>all", "KeyRPC>all"}));
  EXPECT_EQ(Arg<std::int32_t>(room.calls[0]), 1);
  EXPECT_EQ(Arg<std::int32_t>(room.calls[1]), 2);
  EXPECT_EQ(Arg<std::int16_t>(room.calls[2]), 3);
  EXPECT_EQ(Arg<std::int16_t>(room.calls[3]), 1);
  EXPECT_EQ(Arg<std::int16_t>(room.calls[4]), 3);
  // at() throws when there is no entry, so this also proves that the newcomer was added to the
  // counts the waves are worked out from.
  EXPECT_EQ(rules->zonbiList.at(4), 0);
}

TEST_F(ZonbiRulesTest, AnotherPlayersKeyOpensTheBarrierHereOnlyWithEnoughPointsAndOnce) {
  StartZonbi();
  // Exactly the price is enough, and paying it leaves 0, which makes the next key unaffordable.
  zonbi->point = kKeyPrice;
  Receive("KeyRPC", {std::int16_t{1}}, 2);
  EXPECT_FALSE(key1->use);
  EXPECT_FALSE(ChildShown(key1)) << "the barrier opens";
  EXPECT_EQ(zonbi->point, 0) << "this player pays as well";

  Receive("KeyRPC", {std::int16_t{2}}, 3);
  EXPECT_TRUE(key2->use) << "too few points: it stays closed here";
  EXPECT_TRUE(ChildShown(key2));
  // Key 2 was recorded when it could not be paid for, so the repeat is dropped before points
  // matter: 1000 points no longer open it here.
  zonbi->point = 1000;
  Receive("KeyRPC", {std::int16_t{2}}, 3);
  EXPECT_TRUE(key2->use) << "a repeat of a recorded key is ignored";
  EXPECT_EQ(rules->keyList, (std::vector<std::int16_t>{1, 2}));
  Receive("KeyRPC", {std::int16_t{77}}, 3);
  EXPECT_EQ(rules->keyList.back(), 77) << "an id no object carries is still recorded";
}

TEST_F(ZonbiRulesTest, TheSecondPowerKeyPowersTheHealingMachine) {
  StartZonbi();
  EXPECT_FALSE(cola->use);
  EXPECT_FALSE(Lit(cola));
  EXPECT_FALSE(Lit(power1));
  power1->Release();
  EXPECT_TRUE(Lit(power1));
  EXPECT_FALSE(cola->use);
  power2->Release();
  // The flag runs the other way from a key's: a key's use turns false on release, the machine's
  // turns true once both power keys are released.
  EXPECT_TRUE(cola->use);
  EXPECT_TRUE(Lit(cola));
  EXPECT_EQ(zonbi->point, 1000 - 2 * kKeyPrice);
}

TEST_F(ZonbiRulesTest, AWaveMakesZombiesWhereTheTemplateStandsUntilFewerThanTwoKeysAreClosed) {
  StartZonbi();
  Receive("EnemyPopRPC", {std::int16_t{3}}, kLocal);
  ASSERT_EQ(Zombies(), 3);
  for (ZonbiEnemy* z : pa::Object::FindObjectsOfType<ZonbiEnemy>())
    EXPECT_EQ(static_cast<pa::Vector2>(z->transform()->position()), pa::Vector2(0, 5));
  // Releasing key1 leaves fewer than two keys closed, which moves later waves from the template's
  // place to the spawn points.
  key1->Release();
  // A fixed seed makes the 40 choices repeatable, so the checks that both points were used cannot
  // fail by chance.
  pa::Random::InitState(5);
  Receive("EnemyPopRPC", {std::int16_t{40}}, kLocal);
  int atFirst = 0, atSecond = 0;
  for (ZonbiEnemy* z : pa::Object::FindObjectsOfType<ZonbiEnemy>()) {
    const auto at = static_cast<pa::Vector2>(z->transform()->position());
    atFirst += at == pa::Vector2(-4, 0);
    atSecond += at == pa::Vector2(4, 0);
    EXPECT_NE(at, pa::Vector2(9, 9)) << "the last spawn point is never chosen";
  }
  EXPECT_GT(atFirst, 0);
  EXPECT_GT(atSecond, 0);
  // The three zombies of the first wave still stand at (0, 5) and count in neither sum, so 40 is
  // the second wave alone.
  EXPECT_EQ(atFirst + atSecond, 40);
}

TEST_F(ZonbiRulesTest, WithRoomInTheItemListTheDebugDrawShowsTheChestFromStageOne) {
  StartZonbi();
  // At stage 1 a roll of 1 already hides the chest, so debug mode is used to make it appear
  // whatever the roll.
  AppManager::IsDebug = true;
  EXPECT_FALSE(ChildShown(chest));
  Receive("SetUpRPC", {std::int16_t{1}}, kLocal);
  EXPECT_TRUE(chest->use);
  EXPECT_TRUE(ChildShown(chest));
}

TEST_F(ZonbiRulesTest, ANewMasterTakesTheOldMastersLifeAndGoesOnWithTheStage) {
  // This client joined second: player 2 is the master who made the rules.
  room.masterActor = 2;
  JoinGame();
  // The rules object is made by hand and ascribed to player 2, as if it had come from that master;
  // calls from player 2 are therefore accepted here.
  pa::GameObject* o = pa::Object::Instantiate(pa::Resources::LoadTemplate(GameManager::GAME_RULE));
  pa::NetworkViewAccess::SetIdentity(*o->GetComponent<pa::NetworkView>(), 7, 0, 2);
  rules = o->GetComponent<GameRuleManager>();
  Receive("GameStateRPC", {std::int32_t{0}}, 2);
  Receive("SetUpRPC", {std::int16_t{1}}, 2);
  Receive("EnemyPopRPC", {std::int16_t{4}}, 2);
  EXPECT_EQ(rules->state, State::Game);
  Wait(5);
  EXPECT_TRUE(room.CallsOf("EnemyPopRPC").empty()) << "not the master: no waves";

  // The room forgets the leaving master before it names the next one.
  room.players.erase(room.players.begin() + 1);
  // This client is not yet master when the departure arrives. The life must still be taken, from 4
  // to 3, by the time it has been named master.
  rules->OnPlayerLeftRoom(FakeRoom::Player(2, "Rival"));
  room.masterActor = kLocal;
  auto me = FakeRoom::Player(kLocal, "Hero", true);
  me.isMasterClient = true;
  rules->OnMasterClientSwitched(me);
  EXPECT_EQ(rules->playerLife, 3);
  EXPECT_EQ(rules->popMax, 4);
  EXPECT_EQ(rules->zonbiList.at(kLocal), 4) << "its own zombies, counted";
  // The new master can count only the zombies on its own client, so the other player starts again
  // from 0.
  EXPECT_EQ(rules->zonbiList.at(3), 0);
  Wait(4.1);
  EXPECT_EQ(rules->stageLevel, 1) << "the stage goes on";
  // The local player already holds 4 of 4, while player 3 is counted at 0, so the wave goes to
  // player 3 only.
  ASSERT_EQ(room.CallsOf("EnemyPopRPC").size(), 1u);
  EXPECT_EQ(room.CallsOf("EnemyPopRPC")[0].actor, 3);
  // The set-up received from the old master left 20 deaths needed here too, so twenty reports
  // clear the stage.
  for (int i = 0; i < 20; ++i)
    Receive("EnemyDeadRPC", {std::int32_t{3}}, 3);
  EXPECT_EQ(rules->state, State::Delay);
  Wait(10.5);
  EXPECT_EQ(rules->stageLevel, 2) << "the next stage starts";
}

}  // namespace
