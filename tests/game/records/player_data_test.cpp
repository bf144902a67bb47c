/*
 * Runs the player record against a fake backend: creating, reading and saving one player object
 * that refers to seven item objects, then the operations on the slots in memory. Create and Save
 * are routines that the app has to start, while Request is called directly. All three report
 * through a callback, and the tests step frames until the answer is in and count the calls to
 * catch a second one. Slot 0 holds the equipped item, and a slot with item 0 is free.
 */
#include "game/records/player_data.h"

#include "records/records_fixture.h"

namespace {

using Op = FakeCloud::Op;

class PlayerDataTest : public RecordsTest {
 protected:
  // Creates the signed-in user's character through the record itself.
  void CreateCharacter(const std::string& name = "Hero") {
    auto record = std::make_shared<PlayerData>();
    std::optional<bool> answer;
    int calls = 0;
    holder->GetComponent<AppManager>()->StartRoutine(record->Create(name, Catch(answer, calls)));
    ASSERT_EQ(Await(answer), true);
  }
  // The record is returned even if the request failed or timed out, so a caller must check the
  // answer before using it.
  std::shared_ptr<PlayerData> Requested(std::optional<bool>& answer, int& calls) {
    auto record = std::make_shared<PlayerData>();
    record->Request(Catch(answer, calls));
    Await(answer);
    return record;
  }
};

TEST_F(PlayerDataTest, CreateStoresPlayerAndSevenItemsWithOwnerWriteAccess) {
  CreateCharacter("Hero");
  ASSERT_EQ(cloud.Objects("player").size(), 1u);
  ASSERT_EQ(cloud.Objects("item").size(), 7u);
  const pa::CloudObjectPtr& player = cloud.Objects("player")[0];
  EXPECT_EQ(player->GetString("userName"), "2026121842");
  EXPECT_EQ(player->GetString("playerName"), "Hero");
  EXPECT_EQ(player->GetInt("level"), 1);
  EXPECT_EQ(player->GetInt("exp"), 0);
  // Access is granted by user id, here the login name with u- in front, and not by the userName
  // field.
  const pa::CloudAcl ownerWrite = pa::CloudAcl::PublicReadOwnerWrite("u-2026121842");
  ASSERT_TRUE(player->acl());
  EXPECT_EQ(*player->acl(), ownerWrite);
  for (int i = 0; i < PlayerData::ITEM_SLOTS; ++i) {
    pa::CloudObjectPtr ref = player->GetObject(PlayerData::ItemKey(i));
    ASSERT_TRUE(ref) << i;
    // The player object holds only references, so the item's fields are looked up in the store by
    // object id.
    pa::CloudObjectPtr item = cloud.Stored("item", ref->objectId());
    ASSERT_TRUE(item) << i;
    // A new character has item 1 equipped and six free slots.
    EXPECT_EQ(item->GetInt("item_id"), i == 0 ? 1 : 0) << i;
    for (const char* key : {"exp", "option0", "option1", "option2"}) {
      EXPECT_TRUE(item->Has(key)) << key;
      // The fallback of -1 keeps an unreadable value from passing as a stored 0.
      EXPECT_EQ(item->GetInt(key, -1), 0) << key;
    }
    ASSERT_TRUE(item->acl());
    EXPECT_EQ(*item->acl(), ownerWrite);
  }
}

TEST_F(PlayerDataTest, CreateWithAFailedItemSaveFailsAndSavesNoPlayer) {
  cloud.FailClass(Op::Save, "item");
  auto record = std::make_shared<PlayerData>();
  std::optional<bool> answer;
  int calls = 0;
  app->StartRoutine(record->Create("Hero", Catch(answer, calls)));
  EXPECT_EQ(Await(answer), false);
  EXPECT_EQ(calls, 1);
  // A player must not be stored unless its items were, or it would refer to objects that do not
  // exist.
  EXPECT_TRUE(cloud.Objects("player").empty());
  EXPECT_FALSE(record->cloudObject);
}

TEST_F(PlayerDataTest, CreateWithAFailedPlayerSaveReportsFalseOnce) {
  cloud.FailClass(Op::Save, "player");
  auto record = std::make_shared<PlayerData>();
  std::optional<bool> answer;
  int calls = 0;
  app->StartRoutine(record->Create("Hero", Catch(answer, calls)));
  EXPECT_EQ(Await(answer), false);
  // The extra frames give a second, mistaken answer time to arrive before the count is checked.
  runtime.StepFrames(5);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(record->cloudObject);
}

TEST_F(PlayerDataTest, RequestReadsTheUsersRecordAndAllSlots) {
  CreateCharacter("Hero");
  // Another account's character must not be found.
  cloud.SetUser("other");
  CreateCharacter("Villain");
  cloud.SetUser("2026121842");

  std::optional<bool> answer;
  int calls = 0;
  auto record = Requested(answer, calls);
  ASSERT_EQ(answer, true);
  runtime.StepFrames(3);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(record->requestError);
  EXPECT_EQ(record->playerName, "Hero");
  EXPECT_EQ(record->level, 1);
  EXPECT_EQ(record->itemList[0].master->itemID, 1);
  for (int i = 1; i < PlayerData::ITEM_SLOTS; ++i)
    EXPECT_EQ(record->itemList[i].master->itemID, 0);
  // One fetch for each of the seven slots.
  EXPECT_EQ(cloud.calls[Op::Fetch], 7);
}

TEST_F(PlayerDataTest, RequestFailuresAnswerFalseOnceAndChangeNothing) {
  struct Case {
    const char* what;
    bool createFirst;
    Op failing;
    const char* failingClass;
    bool expectError;
  };
  // The first row's fault names a class that is not used, so nothing really fails and the query
  // just finds no player. That must leave requestError false, which lets a caller tell a new user
  // from a broken connection.
  const Case cases[] = {
      {"no character", false, Op::Save, "none", false},
      {"query fails", true, Op::Find, "player", true},
      {"an item fetch fails", true, Op::Fetch, "item", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stored objects and faults outlast a case, so both are wiped; the first fault would otherwise
    // hit the next creation.
    cloud.classes.clear();
    cloud.failWhen.clear();
    // The character is created before the fault is set, so only the request meets it.
    if (c.createFirst) CreateCharacter();
    cloud.FailClass(c.failing, c.failingClass);
    auto record = std::make_shared<PlayerData>();
    // A stored character has level 1, so 5 surviving the failure shows that nothing was copied
    // into the record.
    record->level = 5;
    std::optional<bool> answer;
    int calls = 0;
    record->Request(Catch(answer, calls));
    EXPECT_EQ(Await(answer), false);
    runtime.StepFrames(5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(record->requestError, c.expectError);
    EXPECT_FALSE(record->cloudObject);
    EXPECT_EQ(record->level, 5);
    EXPECT_EQ(record->playerName, "");
  }
}

TEST_F(PlayerDataTest, SaveWritesLevelExpAndEverySlot) {
  CreateCharacter();
  std::optional<bool> answer;
  int calls = 0;
  auto record = Requested(answer, calls);
  ASSERT_EQ(answer, true);
  record->level = 12;
  record->exp = 345;
  record->itemList[0] = Owned(2, 150, 3, 7, 8);
  record->itemList[4] = Owned(3, 20, 1);

  std::optional<bool> saved;
  int saveCalls = 0;
  app->StartRoutine(record->Save(Catch(saved, saveCalls)));
  ASSERT_EQ(Await(saved), true);

  const pa::CloudObjectPtr& player = cloud.Objects("player")[0];
  EXPECT_EQ(player->GetInt("level"), 12);
  EXPECT_EQ(player->GetInt("exp"), 345);
  struct Expect {
    int slot, itemId, exp, option0, option1, option2;
  };
  // Slots 1 and 6 were left alone and must be written as zeros, without taking over values from
  // the changed slots 0 and 4.
  for (const Expect& e : {Expect{0, 2, 150, 3, 7, 8}, Expect{4, 3, 20, 1, 0, 0},
                          Expect{1, 0, 0, 0, 0, 0}, Expect{6, 0, 0, 0, 0, 0}}) {
    pa::CloudObjectPtr item =
        cloud.Stored("item", player->GetObject(PlayerData::ItemKey(e.slot))->objectId());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetInt("item_id"), e.itemId) << e.slot;
    EXPECT_EQ(item->GetInt("exp"), e.exp) << e.slot;
    EXPECT_EQ(item->GetInt("option0"), e.option0) << e.slot;
    EXPECT_EQ(item->GetInt("option1"), e.option1) << e.slot;
    EXPECT_EQ(item->GetInt("option2"), e.option2) << e.slot;
  }
  EXPECT_EQ(player->GetString("playerName"), "Hero");
}

TEST_F(PlayerDataTest, SaveWithoutARecordOrWithAFailedSaveReportsFalse) {
  auto empty = std::make_shared<PlayerData>();
  std::optional<bool> answer;
  int calls = 0;
  app->StartRoutine(empty->Save(Catch(answer, calls)));
  // There is no waiting here: the answer has to come while the routine is being started.
  EXPECT_EQ(answer, false) << "answers at once: nothing is sent";
  EXPECT_EQ(cloud.calls[Op::Save], 0);

  CreateCharacter();
  std::optional<bool> got;
  int gotCalls = 0;
  auto record = Requested(got, gotCalls);
  ASSERT_EQ(got, true);
  // Set only after the character exists, since creating it needs working saves.
  cloud.FailAlways(Op::Save);
  std::optional<bool> saved;
  int saveCalls = 0;
  app->StartRoutine(record->Save(Catch(saved, saveCalls)));
  EXPECT_EQ(Await(saved), false);
  EXPECT_EQ(saveCalls, 1);
}

TEST_F(PlayerDataTest, DerivedValues) {
  PlayerData record;
  struct Case {
    int level, nextExp, maxHP;
  };
  // Levels 29 and 30 lie on either side of the step from 100 to 1000 experience per level: 2900
  // against 30000. Hit points have no such step: 30 * 100 + 100 = 3100.
  for (const Case& c : {Case{1, 100, 200}, Case{29, 2900, 3000}, Case{30, 30000, 3100},
                        Case{1000, 1000000, 100100}}) {
    record.level = c.level;
    EXPECT_EQ(record.NextExp(), c.nextExp) << c.level;
    EXPECT_EQ(record.MaxHP(), c.maxHP) << c.level;
  }
  record.level = 7;
  record.itemList[0] = Owned(2);
  EXPECT_EQ(record.BattleATK(), 7 + record.itemList[0].ATK());
  EXPECT_EQ(record.BattleVit(), 7 + record.itemList[0].DEF());
  // With an attack of 0 the sum above would hold even if the item were ignored.
  EXPECT_GT(record.itemList[0].ATK(), 0);
}

TEST_F(PlayerDataTest, SlotOperationsFillTheFirstFreeSlotOnly) {
  PlayerData record;
  for (auto& slot : record.itemList)
    slot = Owned(1);
  EXPECT_FALSE(record.ItemFree());
  // With all slots taken, both calls must do nothing and not overwrite an item.
  record.SetDropItem(3);
  record.SetZonbiPandora();
  for (const auto& slot : record.itemList)
    EXPECT_EQ(slot.master->itemID, 1);

  // Freed in the order 5, 3 but filled by position: the drop goes to slot 3 and the next item to
  // slot 5.
  record.RemoveItem(5);
  record.RemoveItem(3);
  EXPECT_TRUE(record.ItemFree());
  record.SetDropItem(2);
  EXPECT_EQ(record.itemList[3].master->itemID, 2);
  EXPECT_EQ(record.itemList[5].master->itemID, 0);
  record.SetZonbiPandora();
  // The fixture's list has 800 as its only entry, so the result of this draw is certain.
  EXPECT_EQ(record.itemList[5].master->itemID, 800);
  EXPECT_EQ(record.itemList[5].exp, 0);
}

TEST_F(PlayerDataTest, SetPandoraItemDrawsARowForAnyButTheEquippedSlot) {
  PlayerData record;
  record.itemList[0] = Owned(1, 50);
  // The equipped slot is refused, so item 1 and its 50 experience stay.
  record.SetPandoraItem(0);
  EXPECT_EQ(record.itemList[0].master->itemID, 1);
  EXPECT_EQ(record.itemList[0].exp, 50);

  // A free slot that still carries 4 and 5 in its last two counts; the draw has to keep them.
  record.itemList[2] = Owned(0, 0, 0, 4, 5);
  record.SetPandoraItem(2);
  // The draw never gives the last row (800) and the record keeps the reserved counts.
  EXPECT_NE(catalogue->GetMasterByItemID(record.itemList[2].master->itemID), nullptr);
  EXPECT_NE(record.itemList[2].master->itemID, 800);
  EXPECT_EQ(record.itemList[2].exp, 0);
  EXPECT_EQ(record.itemList[2].option1, 4);
  EXPECT_EQ(record.itemList[2].option2, 5);
}

TEST_F(PlayerDataTest, SetEquipSwapsRowExpAndLimitBreaksButNotTheReservedCounts) {
  PlayerData record;
  record.itemList[0] = Owned(1, 100, 2, 11, 12);
  record.itemList[4] = Owned(3, 400, 5, 21, 22);
  record.SetEquip(4);
  EXPECT_EQ(record.itemList[0].master->itemID, 3);
  EXPECT_EQ(record.itemList[0].exp, 400);
  EXPECT_EQ(record.itemList[0].option0, 5);
  // The limit breaks move with the item, but slot 0 keeps its own 11 and 12.
  EXPECT_EQ(record.itemList[0].option1, 11);
  EXPECT_EQ(record.itemList[0].option2, 12);
  EXPECT_EQ(record.itemList[4].master->itemID, 1);
  EXPECT_EQ(record.itemList[4].exp, 100);
  EXPECT_EQ(record.itemList[4].option0, 2);
  // The reserved counts of the other slot end at 0: neither its former 21 and 22 nor the 11 and 12
  // of slot 0.
  EXPECT_EQ(record.itemList[4].option1, 0);
  EXPECT_EQ(record.itemList[4].option2, 0);
}

}  // namespace
