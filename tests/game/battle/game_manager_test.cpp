/*
 * Plays battle scenes against a fake room service and a fake cloud store, and checks what the game
 * manager does to the player record, the message log, the room and the loaded scene. A typical
 * test steps the runtime so that Start runs, lets the room report a lobby and then a room, awards
 * experience or asks to leave, and steps again. Leaving has two halves, the disconnect the manager
 * asks for and the report of it through GoDown, and the next scene loads after the second. Game
 * time moves with the runtime's steps, so time outs and the autosave are reached by stepping.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/battle_fixture.h"
#include "game/ui/dialog.h"

namespace {

using Strings = std::vector<std::string>;

class GameManagerTest : public BattleTest {};

// The award is scaled by rate / 100 and added to exp. While the sum is greater than NextExp the
// level rises by one and that threshold is taken off, so one award can give several levels. Level
// 1000 is the top: there an award changes nothing and logs nothing, whereas a rate of 0 below it
// still logs its message.
TEST_F(GameManagerTest, PlayerExperienceFollowsTheRateAndTheLevelThresholds) {
  struct Case {
    int level, exp, award, rate;
    int wantLevel, wantExp;
    Strings messages;
  };
  // Worked through for 350 at level 1: it passes 100, which leaves 250 at level 2, and that passes
  // 200, which leaves 50 at level 3. At level 999 the threshold taken off is 999000, so 1500000
  // leaves 501000, while 2000000 leaves 1001000, which is over 1000000 and becomes 0.
  const Case cases[] = {
      {1, 0, 5, 150, 1, 7, {"Player Exp 7"}},  // 750 / 100 = 7.5, truncated
      {10, 950, 100, 100, 11, 50, {"Player Exp 100", "Player Level Up"}},
      {10, 900, 100, 100, 10, 1000, {"Player Exp 100"}},  // equal to NextExp is not enough
      {1, 0, 350, 100, 3, 50, {"Player Exp 350", "Player Level Up", "Player Level Up"}},
      // At 999 the rest after reaching 1000 is dropped when it still exceeds 1000 x 1000 ...
      {999, 0, 2000000, 100, 1000, 0, {"Player Exp 2000000", "Player Level Up"}},
      // ... and kept when it does not.
      {999, 0, 1500000, 100, 1000, 501000, {"Player Exp 1500000", "Player Level Up"}},
      {1000, 5, 100, 100, 1000, 5, {}},
      {1, 0, 7, 0, 1, 0, {"Player Exp 0"}},
      // Never wrapped around: the award and the sum are held to what the record stores.
      {998,
       0,
       2147483647,
       100,
       1000,
       0,
       {"Player Exp 2147483647", "Player Level Up", "Player Level Up"}},
      {999, 2147483000, 2147483647, 200, 1000, 0, {"Player Exp 2147483647", "Player Level Up"}},
  };
  MakeLocalPlayer();
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " award " + std::to_string(c.award));
    // The messages are compared as one ordered list, so those of the case before have to go first.
    ClearLogs();
    record->level = c.level;
    record->exp = c.exp;
    app->VersionData->exp = c.rate;
    game->AddPlayerExp(c.award);
    EXPECT_EQ(record->level, c.wantLevel);
    EXPECT_EQ(record->exp, c.wantExp);
    EXPECT_EQ(Logs("message"), c.messages);
  }
}

// Unlike the player's level, the weapon's rises when exp reaches the mark exactly, as 98 + 2 = 100
// does. A jump from 0 to the cap of 500 still logs a single level-up. The message gives the whole
// award even when the clamp cuts what is stored: 490 + 20 logs 20 but stores 500.
TEST_F(GameManagerTest, WeaponExperienceTakesTheBuffAndStopsAtTheCap) {
  struct Case {
    int exp, award, rate;
    bool buff;
    int wantExp;
    Strings messages;
  };
  // With a rate of 150 and the buff, 3 becomes 6 whether it is truncated once (6.75) or after each
  // factor (4.5 to 4, then 6).
  const Case cases[] = {
      {0, 3, 100, true, 4, {"Item Exp 4"}},  // 3 x 1.5 = 4.5, truncated
      {0, 3, 100, false, 3, {"Item Exp 3"}},
      {98, 2, 100, false, 100, {"Item Exp 2", "Item Level Up"}},
      {490, 20, 100, false, 500, {"Item Exp 20", "Item Level Up"}},  // clamped to maxExp 500
      {500, 20, 100, true, 500, {}},  // at maxExp: no message, no change
      {0, 3, 150, true, 6, {"Item Exp 6"}},
      {0, 2147483647, 100, true, 500, {"Item Exp 2147483647", "Item Level Up"}},
      {0, 2147483647, 300, false, 500, {"Item Exp 2147483647", "Item Level Up"}},
  };
  MakeLocalPlayer();
  for (const Case& c : cases) {
    SCOPED_TRACE("exp " + std::to_string(c.exp) + " award " + std::to_string(c.award));
    ClearLogs();
    record->EquipItem().exp = c.exp;
    app->VersionData->exp = c.rate;
    // The buff is a time stamp, not a flag: a stamp of now makes it active, and the default stamp
    // leaves it off.
    app->itemExpTime = c.buff ? AppManager::Clock::now() : AppManager::DefaultItemExpTime();
    game->AddWeaponExp(c.award);
    EXPECT_EQ(record->EquipItem().exp, c.wantExp);
    EXPECT_EQ(Logs("message"), c.messages);
  }
}

// A kill can raise the player and the weapon in one frame, and the next swing's message comes
// while those still show: no message stands within a line of another, the newest lowest, where
// it was put; a message far across the screen is left where it is.
TEST_F(GameManagerTest, MessagesStandALineApartTheNewestLowest) {
  MakeLocalPlayer();
  ClearLogs();
  // Both awards are set to cross a mark, so that four messages appear in one frame: the player
  // goes from 90 to 110 against 100, the weapon from 95 to 105.
  record->level = 1;
  record->exp = 90;
  record->EquipItem().exp = 95;
  // The same world point is projected here and passed to the log below, so this is where the
  // distant message belongs on the screen.
  const pa::Vector3 far = pa::Camera::main()->WorldToScreenPoint({6, 1, 0});
  screenLog->AddMessageLog({6, 1, 0}, "Far away");
  game->AddPlayerExp(20);
  game->AddWeaponExp(10);
  runtime.Step();  // messages make room after the frame's animations
  EXPECT_EQ(Logs("message"), (Strings{"Far away", "Player Exp 20", "Player Level Up", "Item Exp 10",
                                      "Item Level Up"}));
  // Heights come in child order, which here is the order of creation: the distant message is first
  // and the newest is last.
  auto heights = [this] {
    std::vector<float> ys;
    for (pa::Text* t : screenLog->gameObject()->GetComponentsInChildren<pa::Text>())
      ys.push_back(t->transform()->position().y);
    return ys;
  };
  const pa::Text* first = screenLog->gameObject()->GetComponentInChildren<pa::Text>();
  const float line = static_cast<float>(first->fontSize()) * 1.15f;
  // The newest message belongs one unit above the character's position, seen through the main
  // camera.
  const float base =
      pa::Camera::main()
          ->WorldToScreenPoint(game->Player->transform()->position() + pa::Vector3{0, 1, 0})
          .y;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "one frame" : "the next swing");
    const std::vector<float> ys = heights();
    // The second round has one message more, from the AddWeaponExp(1) at the end of the first; 105
    // + 1 crosses no mark, so no level-up joins it.
    ASSERT_EQ(ys.size(), 5u + round);
    EXPECT_NEAR(ys.front(), far.y, 1e-3);
    EXPECT_NEAR(ys.back(), base, 1e-3);
    // Starts at 1 to pass over the distant message, which takes no part in the stacking. Each
    // older message must be at least one line above the next newer one.
    for (size_t i = 1; i + 1 < ys.size(); ++i)
      EXPECT_GE(ys[i] - ys[i + 1], line - 1e-3) << i;
    game->AddWeaponExp(1);
    runtime.Step();
  }
}

// Start gives the player's name to the room service at once, but the join waits for the lobby and
// the character waits for the room. Each report is followed by a step, since the manager acts on
// it during a frame.
TEST_F(GameManagerTest, StartJoinsTheModesRoomUncoversAndCreatesTheCharacterOnASpawnPoint) {
  runtime.Step();
  EXPECT_EQ(room.playerName(), "Hero");
  EXPECT_TRUE(room.joins.empty());
  room.ReachLobby();
  runtime.Step();
  ASSERT_EQ(room.joins.size(), 1u);
  EXPECT_EQ(room.joins[0].name, "Battle");
  EXPECT_EQ(room.joins[0].options.maxPlayers, 4);
  EXPECT_FALSE(game->Player.get());
  room.EnterRoom(room.players);
  runtime.Step();
  ASSERT_TRUE(game->Player.get());
  EXPECT_EQ(room.instantiated, Strings{"Player/Moulds/Player"});
  // The character's status is filled from the record, with the battle values of attack and
  // vitality.
  const ObjectStatus& s = *game->Player->Status();
  EXPECT_EQ(s.Name, "Hero");
  EXPECT_EQ(s.level, record->level);
  EXPECT_EQ(s.STR, record->BattleATK());
  EXPECT_EQ(s.VIT, record->BattleVit());
  EXPECT_EQ(s.HP, record->MaxHP());
  EXPECT_EQ(s.ItemID, 1);
  const pa::Vector3 at = game->Player->transform()->position();
  bool onSpawn = false;
  for (pa::Vector2 p : game->resporn)
    onSpawn = onSpawn || (at.x == p.x && at.y == p.y);
  EXPECT_TRUE(onSpawn);
}

// Fills the spawn points one at a time, from none taken to all taken. While a point is free the
// new character must stand exactly on one; with all of them taken it must stand near one, at least
// 0.4 from everybody else.
TEST_F(GameManagerTest, ANewCharacterTakesASpawnPointNoOneStandsOnElseStepsAside) {
  const std::vector<pa::Vector2> points = game->resporn;
  auto distance = [](pa::Vector3 a, pa::Vector2 b) {
    return (pa::Vector2{a.x, a.y} - b).magnitude();
  };
  for (std::size_t taken = 0; taken <= points.size(); ++taken) {
    std::vector<PlayerObject*> others;
    for (std::size_t i = 0; i < taken; ++i)
      others.push_back(MakePlayer(2 + static_cast<int>(i), 1, {points[i].x, points[i].y, 0}));
    for (int seed = 0; seed < 12; ++seed) {
      // The spawn point is picked at random. Twelve fixed seeds vary the pick and still give the
      // same run each time.
      pa::Random::InitState(seed);
      game->CreatePlayer();
      ASSERT_TRUE(game->Player.get());
      const pa::Vector3 at = game->Player->transform()->position();
      for (PlayerObject* other : others)
        EXPECT_GE(
            distance(at, {other->transform()->position().x, other->transform()->position().y}),
            0.4f - 1e-4f)
            << taken << " taken, seed " << seed;
      // Finds the spawn point the character started from, as the one nearest to where it stands
      // now.
      float nearest = 1e9f;
      pa::Vector2 from;
      for (pa::Vector2 p : points)
        if (distance(at, p) < nearest) nearest = distance(at, p), from = p;
      if (taken < points.size()) {
        EXPECT_EQ(nearest, 0) << taken << " taken, seed " << seed;  // on a free point itself
      } else {
        // A small step forward (the way it faces, -x), toward what stands in reach.
        EXPECT_LE(nearest, 0.8f + 1e-4f) << "seed " << seed;
        EXPECT_LT(at.x, from.x) << "seed " << seed;
      }
      // The character must be gone before the next seed, or it would itself count as standing on a
      // spawn point.
      pa::Object::Destroy(game->Player->gameObject());
      runtime.Step();
    }
    for (PlayerObject* other : others)
      pa::Object::Destroy(other->gameObject());
    runtime.Step();
  }
}

// Two clients can pick the same point before either sees the other. The actor numbers settle it
// without a message: the higher number, which joined later, gives way. The local actor 2 therefore
// stays put for 3 and moves for 1, unless it has already walked off the point.
TEST_F(GameManagerTest, OfTwoPlayersWhoCameInOnOneSpawnPointTheLaterStepsAside) {
  struct Case {
    const char* what;
    int arrivedActor;  // the local player is actor 2
    bool walkedFirst;  // the local character moved a little before the other arrived
    bool movesAside;
  };
  // In this order: each case starts where the one before left the local character.
  const Case cases[] = {
      {"one who joined later lands on it", 3, false, false},
      {"one who joined earlier lands on it", 1, false, true},
      {"one who joined earlier lands on it once it has walked a step", 1, true, false},
  };
  // The actor number and the player list are set before JoinGame, so that the character is created
  // as actor 2.
  room.localActor = 2;
  room.players = {FakeRoom::Player(1, "Rival"), FakeRoom::Player(2, "Hero", true),
                  FakeRoom::Player(3, "Third")};
  JoinGame();
  PlayerObject* mine = game->Player.get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    runtime.Step();  // a frame standing there, as after a real start
    const pa::Vector3 spawn = mine->transform()->position();
    pa::Vector3 before = spawn;
    // A step of 0.1 is still well within 0.4 of the newcomer, so it is the walking that keeps the
    // character in place here, not the distance.
    if (c.walkedFirst) {
      before = spawn + pa::Vector3{0.1f, 0, 0};
      mine->transform()->SetPosition(before);
    }
    PlayerObject* other = MakePlayer(c.arrivedActor, 1, spawn);
    runtime.Step();  // its Start
    const pa::Vector3 at = mine->transform()->position();
    if (c.movesAside) {
      EXPECT_GE((at - other->transform()->position()).magnitude(), 0.4f - 1e-4f);
      bool onSpawn = false;
      for (pa::Vector2 p : game->resporn)
        onSpawn = onSpawn || (at.x == p.x && at.y == p.y);
      EXPECT_TRUE(onSpawn) << "a free spawn point, not a step off the taken one";
    } else {
      EXPECT_EQ(at, before);
    }
    pa::Object::Destroy(other->gameObject());
    runtime.Step();
  }
}

// IsDebug adds "_DEBUG" to the mode's name, so a join under it asks for another room than a normal
// one does.
TEST_F(GameManagerTest, DebugRoomNamesCarryTheirMark) {
  EXPECT_EQ(GameManager::RoomName(GameManager::Mode::Event), "Event");
  EXPECT_EQ(GameManager::RoomName(GameManager::Mode::Zonbi), "Zonbi");
  AppManager::IsDebug = true;
  EXPECT_EQ(GameManager::RoomName(GameManager::Mode::Battle), "Battle_DEBUG");
}

// No lobby is ever reported. The checks lie half a second before and half a second after the
// limit, and waiting shows that the leave has begun.
TEST_F(GameManagerTest, AnUnreachableRoomServiceEndsInTheMenuAfterTheTimeOut) {
  runtime.StepSeconds(GameManager::CONNECT_TIMEOUT - 0.5);
  EXPECT_FALSE(game->waiting);
  EXPECT_TRUE(loaded.empty());
  runtime.StepSeconds(1);
  EXPECT_TRUE(game->waiting);
  room.GoDown();  // the disconnect asked for by the leave
  runtime.StepFrames(3);
  EXPECT_EQ(loaded, Strings{"setting"});
  EXPECT_EQ(cloud.calls[FakeCloud::Op::Save], 1);  // nothing of the record is lost
}

TEST_F(GameManagerTest, TheTimeOutAsksThePlayerFirstWhenTheSceneHasADialog) {
  pa::GameObject* box = pa::GameObject::CreateUI("Dialog");
  box->SetActive(false);
  auto* dialog = box->AddComponent<Dialog>();
  dialog->message = pa::GameObject::CreateUI("Message", box->transform())->AddComponent<pa::Text>();
  // The dialog is assigned before the first step, so the manager has it from Start on.
  game->dialog = dialog;
  runtime.Step();
  // The time out runs until a room is entered; reaching the lobby does not stop it.
  room.ReachLobby();  // a lobby but never a room
  runtime.StepSeconds(GameManager::CONNECT_TIMEOUT + 1);
  EXPECT_TRUE(box->activeSelf());
  EXPECT_EQ(dialog->message->text(), "ルームに接続できませんでした。\nメニューに戻ります。");
  // With a dialog the disconnect waits for the answer, which act(true) gives in place of a tap.
  EXPECT_EQ(room.disconnects, 0);
  dialog->act(true);
  EXPECT_EQ(room.disconnects, 1);
}

// TooManyRooms must bring up the dialog within a few frames instead of after the time out, and
// must not cause a join under a longer name.
TEST_F(GameManagerTest, AServerWithNoRoomToSpareIsToldAtOnceAndNotRetried) {
  pa::GameObject* box = pa::GameObject::CreateUI("Dialog");
  box->SetActive(false);
  auto* dialog = box->AddComponent<Dialog>();
  dialog->message = pa::GameObject::CreateUI("Message", box->transform())->AddComponent<pa::Text>();
  game->dialog = dialog;
  runtime.Step();
  room.ReachLobby();
  runtime.Step();
  ASSERT_EQ(room.joins.size(), 1u);
  room.FailJoin(pa::JoinFailure::TooManyRooms);
  runtime.StepFrames(3);
  EXPECT_TRUE(box->activeSelf());
  EXPECT_EQ(dialog->message->text(), "満員です。\nメニューに戻ります。");
  EXPECT_EQ(room.joins.size(), 1u);
  dialog->act(true);
  EXPECT_EQ(room.disconnects, 1);
}

// The first click starts the leave. The second click and the death after it must not ask for
// another disconnect, save again or turn the destination from "setting" to "dead".
TEST_F(GameManagerTest, TheReturnButtonLeavesOnceAndLaterDeathsChangeNothing) {
  JoinGame();
  // The button shows while the player is alone, so the room is cut down to one before the step.
  room.players = {FakeRoom::Player(1, "Hero", true)};
  runtime.Step();
  ASSERT_TRUE(returnButton->gameObject()->activeSelf());
  pa::PointerEventData press;
  game->ClickReturnButton(Lattice::Input::TouchEventArgs(press));
  game->ClickReturnButton(Lattice::Input::TouchEventArgs(press));
  game->GoDeadScene();
  runtime.StepFrames(5);
  EXPECT_EQ(room.disconnects, 1);
  EXPECT_TRUE(loaded.empty());  // not before the disconnect is reported
  room.GoDown();
  runtime.StepFrames(3);
  EXPECT_EQ(loaded, Strings{"setting"});
  EXPECT_EQ(cloud.calls[FakeCloud::Op::Save], 1);
}

// The reverse order of the test above: the death comes first and the focus event after it. The
// menu still wins over the dead scene, and the three calls share one leave.
TEST_F(GameManagerTest, FocusDuringADeathEndsInTheMenuWithOneDisconnectAndOneSave) {
  JoinGame();
  game->GoDeadScene();
  game->OnApplicationFocus(true);
  game->OnApplicationPause(true);
  runtime.StepFrames(3);
  room.GoDown();
  runtime.StepFrames(3);
  EXPECT_EQ(room.disconnects, 1);
  EXPECT_EQ(loaded, Strings{"setting"});
  EXPECT_EQ(cloud.calls[FakeCloud::Op::Save], 1);
}

TEST_F(GameManagerTest, OnlyRegainedFocusAndPauseLeaveAndNotInDebugBuilds) {
  JoinGame();
  game->OnApplicationFocus(false);
  game->OnApplicationPause(false);
  AppManager::IsDebug = true;
  game->OnApplicationFocus(true);
  game->OnApplicationPause(true);
  // One check covers the four calls above: the two with false, and the two with true made while
  // IsDebug is set.
  EXPECT_FALSE(game->waiting);
  AppManager::IsDebug = false;
  game->OnApplicationPause(true);
  EXPECT_TRUE(game->waiting);
}

TEST_F(GameManagerTest, TheReturnButtonShowsOnlyWhileAloneInABattleRoom) {
  JoinGame();
  runtime.Step();
  EXPECT_FALSE(returnButton->gameObject()->activeSelf());  // three players
  // Keeps the first entry, the local player; the button follows the player list at the next step.
  room.players.resize(1);
  runtime.Step();
  EXPECT_TRUE(returnButton->gameObject()->activeSelf());
}

TEST_F(GameManagerTest, ALostRoomMidGameTakesThePlayerBackToTheMenu) {
  JoinGame();
  // The game scene goes away during the test, so the plain pointer would dangle; the handle reads
  // as null once its object is gone.
  pa::Handle<GameManager> manager(game);
  // Nobody asked to leave here, so the report alone has to start the return to the menu.
  room.GoDown(pa::DisconnectCause::Timeout);
  runtime.StepFrames(3);
  EXPECT_EQ(loaded, Strings{"setting"});
  EXPECT_FALSE(manager.get());  // gone with the game scene
}

TEST_F(GameManagerTest, TheRecordIsSavedEveryMinuteOfPlay) {
  JoinGame();
  runtime.StepSeconds(59);
  EXPECT_EQ(cloud.calls[FakeCloud::Op::Save], 0);
  runtime.StepSeconds(2);
  EXPECT_EQ(cloud.calls[FakeCloud::Op::Save], 1);
  // The timer starts again after a save: 61 seconds played leave about one on it.
  EXPECT_LT(game->autoSaveTime, 2);
}

TEST_F(GameManagerTest, ARefusedSaveIsShownAndTheNextSaveStoresTheWholeRecord) {
  auto* notice = pa::GameObject::Create("SaveNotice");
  notice->SetActive(false);
  app->saveNotice = notice;
  JoinGame();
  // Refuses saves of "player" alone. The fake counts the call all the same, so one save is counted
  // and nothing is stored.
  cloud.FailClass(FakeCloud::Op::Save, "player");
  record->level = 9;
  record->exp = 321;
  runtime.StepSeconds(61);
  EXPECT_EQ(cloud.calls[FakeCloud::Op::Save], 1);
  EXPECT_TRUE(notice->activeSelf());
  EXPECT_TRUE(cloud.Objects("player").empty());

  // The backend takes it again: the player's tap saves the record as it is now, whole.
  cloud.failWhen.clear();
  // Changed after the refusal: a stored 400 instead of 321 shows that the retry writes the record
  // as it stands and not a copy kept from the failed save.
  record->exp = 400;
  app->RetrySaves();
  runtime.Step();
  runtime.Step();
  EXPECT_FALSE(notice->activeSelf());
  ASSERT_EQ(cloud.Objects("player").size(), 1u);
  const auto& stored = *cloud.Objects("player")[0];
  EXPECT_EQ(stored.GetLong("level"), 9);
  EXPECT_EQ(stored.GetLong("exp"), 400);
  // Nothing refused, nothing to try again.
  app->RetrySaves();
  runtime.Step();
  // Two in all, the refused save and its retry; the last RetrySaves sent nothing.
  EXPECT_EQ(cloud.calls[FakeCloud::Op::Save], 2);
}

// The local character is actor 1 here. A number that nobody in the scene has gives null, so
// callers must check for it.
TEST_F(GameManagerTest, CharactersAreFoundByTheirOwnersActorNumber) {
  PlayerObject* mine = MakeLocalPlayer();
  PlayerObject* rival = MakePlayer(2);
  EXPECT_EQ(game->GetPlayerByOwnerID(1), mine);
  EXPECT_EQ(game->GetPlayerByOwnerID(2), rival);
  EXPECT_EQ(game->GetPlayerByOwnerID(4), nullptr);
}

}  // namespace
