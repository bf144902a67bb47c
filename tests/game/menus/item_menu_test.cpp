/*
 * Drives the item menu by clicks as a player would: select a slot, press a button, answer the
 * dialog, then compare the panel, the slots in memory and the records in the fake backend. Give
 * sets up a slot in memory, Settle runs frames until saves and their answers are through, and
 * StoredId and StoredOption0 read what was really saved. Outcomes that depend on chance are
 * steered by seeding the shared generator just before the step that draws. Failing saves are
 * scripted through the fake cloud, to show that a result stays in memory until a later save stores
 * it.
 */
#include "game/menus/item_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "game/items/item_master.h"
#include "menu_fixture.h"
#include "support/fake_cloud.h"

namespace {

// The tests address slots 0 to 6 by number, so this must be at least 7.
constexpr int kSlots = PlayerData::ITEM_SLOTS;

// str and vit differ by 6 in every row (11 and 5 for id 1), so attack and defence texts put in
// each other's place would be noticed. The icon path is the bare id, which the menu turns into
// "item/icon/item_1".
ItemMasterData Row(int id, const std::string& name, std::vector<ItemEvolution> evol = {}) {
  ItemMasterData row;
  row.itemID = id;
  row.itemName = name;
  row.str = 10 + id;
  row.vit = 4 + id;
  row.maxExp = 2000;
  row.iconPath = std::to_string(id);
  row.evol = std::move(evol);
  return row;
}

// The item menu on the menu fixture, with a catalogue, a fake backend holding the player's
// record and every element of the panel laid out as the scene does: the item buttons inside
// the status panel, the Pandora button inside the Pandora panel.
class ItemMenuTest : public ::testing::Test, public MenuFixture {
 protected:
  void SetUp() override {
    UseCloud(cloud);
    cloud.SetUser("player-1");
    catalogue = app->gameObject()->AddComponent<ItemMaster>();
    // Row 0 is the empty item. Blade evolves into 2 from 300 exp and into 3 from 500; Great Blade
    // points to 99, which no row has, for the refusal test. Row 800 is last and must never come
    // out of a Pandora box.
    catalogue->itemMasterList = {Row(0, ""), Row(1, "Blade", {{300, 2}, {500, 3}}),
                                 Row(2, "Great Blade", {{800, 99}}), Row(3, "Flame Blade"),
                                 Row(800, "Debug Blade")};
    app->ItemMaster = catalogue;
    PlayerData& player = Player();
    player.cloudObject = pa::CloudObject::Create("player");
    for (int i = 0; i < kSlots; ++i) {
      // Each slot has its own item object under its key, which the saves write and StoredId later
      // looks up by object id.
      player.cloudObject->Set(PlayerData::ItemKey(i), pa::CloudObject::Create("item"));
      player.itemList[static_cast<std::size_t>(i)].LoadStored(i == 0 ? 1 : 0, 0, 0, 0, 0);
    }
    BuildItemMenu();
    runtime->Step();
  }
  // The scene goes before the fake backend it signs out of.
  void TearDown() override { runtime.reset(); }

  void BuildItemMenu() {
    pa::GameObject* root = pa::GameObject::CreateUI("ItemMenu");
    // Awake binds the buttons when the object becomes active, so every field below must be set
    // before that happens.
    root->SetActive(false);
    pa::Transform* t = root->transform();
    menu = root->AddComponent<ItemMenu>();
    menu->tweenOpen = root->AddComponent<TweenAnimation>();
    menu->dialog = dialog;
    for (int i = 0; i < kSlots; ++i) {
      pa::Image* slot = Element<pa::Image>(("Slot" + std::to_string(i)).c_str(), t);
      menu->itemButtons.emplace_back(slot);
      menu->slotIcons.emplace_back(Element<pa::Image>("Icon", slot->transform()));
    }
    pa::GameObject* status = pa::GameObject::CreateUI("Status", t);
    pa::Transform* s = status->transform();
    menu->menuStatus = status;
    menu->equipButton = Element<pa::Image>("Equip", s);
    menu->removeButton = Element<pa::Image>("Remove", s);
    menu->equippedHint = Element<pa::Text>("Hint", s)->gameObject();
    menu->evol1 = Element<pa::Image>("Evol1", s)->gameObject();
    menu->evol2 = Element<pa::Image>("Evol2", s)->gameObject();
    menu->genkaiButton = Element<pa::Image>("Genkai", s);
    menu->itemIcon = Element<pa::Image>("Icon", s);
    menu->itemName = Element<pa::Text>("Name", s);
    menu->itemATK = Element<pa::Text>("ATK", s);
    menu->itemDEF = Element<pa::Text>("DEF", s);
    menu->itemLevel = Element<pa::Text>("Level", s);
    pa::GameObject* pandora = pa::GameObject::CreateUI("Pandora", t);
    menu->menuPandora = pandora;
    menu->pandoraButton = Element<pa::Image>("Box", pandora->transform());
    menu->saveNotice = pa::GameObject::CreateUI("SaveNotice", t);
    // Placed inside the notice, so it can be clicked only while an unsaved change is announced.
    menu->retryButton = Element<pa::Image>("Retry", menu->saveNotice->transform());
    root->SetActive(true);  // Awake: hides the panel and binds the buttons
  }

  using MenuFixture::Shown;
  // Counts the parents too, so an element of a hidden panel reads as hidden even if it is active
  // itself. The using line above keeps the fixture's overloads visible, which this declaration
  // would otherwise hide.
  static bool Shown(const pa::GameObject* object) { return object->activeInHierarchy(); }
  PlayerData& Player() { return *app->PlayerData; }
  ItemData& Slot(int i) { return Player().itemList[static_cast<std::size_t>(i)]; }
  // Overwrites the slot in memory and saves nothing; id 0 empties it.
  void Give(int slot, int id, int exp = 0, int option0 = 0) {
    Slot(slot).LoadStored(id, exp, option0, 0, 0);
  }
  // What the backend holds for slot i after the saves so far.
  int StoredId(int slot) {
    // The player's object supplies just the object id; the value comes from the backend's copy, so
    // a change not yet saved does not show. Gives -1 when nothing is stored.
    pa::CloudObjectPtr item = Player().cloudObject->GetObject(PlayerData::ItemKey(slot));
    pa::CloudObjectPtr stored = cloud.Stored("item", item->objectId());
    return stored ? stored->GetInt("item_id", -1) : -1;
  }
  int StoredOption0(int slot) {
    // Needs a copy already in the backend, so call it after a save has gone through.
    pa::CloudObjectPtr item = Player().cloudObject->GetObject(PlayerData::ItemKey(slot));
    return cloud.Stored("item", item->objectId())->GetInt("option0", -1);
  }
  void Settle() { runtime->StepFrames(5); }
  // button1 is yes and button2 is no. A failed ASSERT leaves this helper alone, and the calling
  // test runs on.
  void Confirm(bool yes) {
    ASSERT_TRUE(Shown(dialog)) << "no question is open";
    Click(yes ? dialog->button1.get() : dialog->button2.get());
  }
  std::string Message() const { return dialog->message->text(); }
  void Select(int slot) { Click(menu->itemButtons[static_cast<std::size_t>(slot)].get()); }

  FakeCloud cloud;
  ItemMaster* catalogue = nullptr;
  ItemMenu* menu = nullptr;
};

TEST_F(ItemMenuTest, OpeningShowsTheEquippedItemWithoutTheButtonsThatWouldLoseIt) {
  Give(0, 1, 340, 2);
  EXPECT_FALSE(Shown(menu));
  menu->Open();
  EXPECT_TRUE(Shown(menu));
  EXPECT_EQ(menu->selectItem, 0);
  EXPECT_TRUE(Shown(menu->menuStatus.get()));
  EXPECT_FALSE(Shown(menu->menuPandora.get()));
  EXPECT_FALSE(Shown(menu->equipButton.get()));
  EXPECT_FALSE(Shown(menu->removeButton.get()));
  EXPECT_FALSE(Shown(menu->genkaiButton.get()));
  EXPECT_TRUE(Shown(menu->equippedHint.get()));
  EXPECT_TRUE(Shown(menu->evol1.get())) << "340 reaches the first evolution at 300";
  EXPECT_FALSE(Shown(menu->evol2.get())) << "the second needs 500";
  EXPECT_EQ(menu->itemName->text(), "Blade+2");
  EXPECT_EQ(menu->itemATK->text(), std::to_string(Slot(0).ATK()));
  EXPECT_EQ(menu->itemDEF->text(), std::to_string(Slot(0).DEF()));
  EXPECT_EQ(menu->itemLevel->text(), "3");
  EXPECT_NE(menu->itemATK->text(), menu->itemDEF->text());
  // Slot 0 is both the selected one, marked by full red, and the one slot with an item, so it
  // alone has an icon.
  for (int i = 0; i < kSlots; ++i) {
    const pa::Color c = menu->itemButtons[static_cast<std::size_t>(i)]->color();
    EXPECT_EQ(c.r, i == 0 ? 1.0f : 0.0f) << "slot " << i;
    EXPECT_EQ(Shown(menu->slotIcons[static_cast<std::size_t>(i)].get()), i == 0);
  }
}

TEST_F(ItemMenuTest, SelectingASlotShowsItsPanelAndItsButtons) {
  struct Case {
    int id, exp, option0;
    bool status, evol1, evol2, genkai;
  };
  // In order: an empty slot, which shows the Pandora panel; a new Blade; exp 500, which meets the
  // second threshold exactly; option0 9, where no further break is offered; and full exp on a row
  // without evolutions, which shows none.
  for (Case c : {Case{0, 0, 0, false, false, false, false}, Case{1, 0, 0, true, false, false, true},
                 Case{1, 500, 8, true, true, true, true}, Case{1, 500, 9, true, true, true, false},
                 Case{3, 2000, 0, true, false, false, true}}) {
    // Slot 4 is not the equipped one, so the equip and remove buttons can appear.
    Give(4, c.id, c.exp, c.option0);
    menu->Open();
    Select(4);
    EXPECT_EQ(menu->selectItem, 4);
    EXPECT_EQ(Shown(menu->menuStatus.get()), c.status) << c.id;
    EXPECT_EQ(Shown(menu->menuPandora.get()), !c.status) << c.id;
    if (!c.status) continue;  // hiding the status panel hides every item button with it
    EXPECT_TRUE(Shown(menu->equipButton.get()));
    EXPECT_TRUE(Shown(menu->removeButton.get()));
    EXPECT_FALSE(Shown(menu->equippedHint.get()));
    EXPECT_EQ(Shown(menu->evol1.get()), c.evol1) << c.exp;
    EXPECT_EQ(Shown(menu->evol2.get()), c.evol2) << c.exp;
    EXPECT_EQ(Shown(menu->genkaiButton.get()), c.genkai) << c.option0;
  }
}

TEST_F(ItemMenuTest, IconComesFromTheIconPathAndAMissingSpriteKeepsThePrevious) {
  auto sprite = std::make_shared<pa::Sprite>();
  sprite->name = "blade";
  pa::Resources::RegisterSprite("item/icon/item_1", sprite);
  menu->Open();
  ASSERT_NE(menu->itemIcon->sprite(), nullptr);
  EXPECT_EQ(menu->itemIcon->sprite()->name, "blade");
  Give(2, 3);  // no sprite registered for "item/icon/item_3"
  Select(2);
  EXPECT_EQ(menu->itemIcon->sprite()->name, "blade");
  EXPECT_EQ(menu->itemName->text(), "Flame Blade");
}

TEST_F(ItemMenuTest, EquippingSwapsWithSlotZeroSelectsItAndSaves) {
  Give(3, 2, 450, 1);
  menu->Open();
  Select(3);
  Click(menu->equipButton.get());
  // The selection follows the item to slot 0, where it now counts as equipped and loses its equip
  // button.
  EXPECT_EQ(menu->selectItem, 0);
  EXPECT_EQ(Slot(0).master->itemID, 2);
  EXPECT_EQ(Slot(0).exp, 450);
  EXPECT_EQ(Slot(3).master->itemID, 1);
  EXPECT_EQ(menu->itemName->text(), "Great Blade+1");
  EXPECT_FALSE(Shown(menu->equipButton.get()));
  Settle();
  // A swap changes two slots, so both records must have been written.
  EXPECT_EQ(StoredId(0), 2);
  EXPECT_EQ(StoredId(3), 1);
  EXPECT_FALSE(menu->Unsaved());
}

TEST_F(ItemMenuTest, DiscardAsksFirstAndAConfirmedOneFreesTheSlot) {
  Give(2, 3, 120, 4);
  menu->Open();
  Select(2);
  Click(menu->removeButton.get());
  EXPECT_EQ(Message(), "アイテムを捨てますか");
  Confirm(false);
  EXPECT_EQ(Slot(2).master->itemID, 3);
  Click(menu->removeButton.get());
  Confirm(true);
  EXPECT_FALSE(Shown(dialog));
  // A freed slot points to row 0 rather than to nothing, so master can still be read.
  EXPECT_EQ(Slot(2).master->itemID, 0);
  EXPECT_EQ(Slot(2).option0, 0);
  EXPECT_TRUE(Shown(menu->menuPandora.get()));
  EXPECT_FALSE(Shown(menu->menuStatus.get()));
  Settle();
  EXPECT_EQ(StoredId(2), 0);
}

TEST_F(ItemMenuTest, APandoraBoxFillsTheSlotOnlyForAVideoWatchedToTheEnd) {
  enum class Ad { PrimaryFinished, PrimarySkipped, FallbackFinished, FallbackFailed, Declined };
  for (Ad ad : {Ad::PrimaryFinished, Ad::PrimarySkipped, Ad::FallbackFinished, Ad::FallbackFailed,
                Ad::Declined}) {
    // Empties the slot again, since a finished video in an earlier case filled it.
    Give(5, 0);
    // One network is ready at a time, so each case shows which of them ran the video. Declined has
    // the fallback ready, yet no reward may follow.
    primary.ready = ad == Ad::PrimaryFinished || ad == Ad::PrimarySkipped;
    fallback.ready = !primary.ready;
    menu->Open();
    Select(5);
    Click(menu->pandoraButton.get());
    EXPECT_EQ(Message(), "広告を見てパンドラボックスを開けますか");
    Confirm(ad != Ad::Declined);
    runtime->StepFrames(2);
    if (ad == Ad::PrimaryFinished) primary.Finish(15, false);
    if (ad == Ad::PrimarySkipped) primary.Finish(5, true);
    if (ad == Ad::FallbackFinished) fallback.Finish(pa::ShowResult::Finished);
    if (ad == Ad::FallbackFailed) fallback.Finish(pa::ShowResult::Failed);
    Settle();
    const bool filled = ad == Ad::PrimaryFinished || ad == Ad::FallbackFinished;
    EXPECT_EQ(Slot(5).master->itemID != 0, filled) << static_cast<int>(ad);
    EXPECT_EQ(Shown(menu->menuStatus.get()), filled);
    if (filled) {
      EXPECT_EQ(Slot(5).exp, 0);
      EXPECT_NE(Slot(5).master->itemID, 800) << "the last row is never drawn";
      EXPECT_EQ(StoredId(5), Slot(5).master->itemID);
    }
  }
}

TEST_F(ItemMenuTest, APandoraBoxNeverGivesTheEmptyItem) {
  // Row 0 is first in the catalogue, so a plain draw over the rows would give it a quarter of
  // the time.
  for (int seed = 0; seed < 40; ++seed) {
    // If row 0 came up a quarter of the time, 40 independent draws would miss it with a chance of
    // 0.75^40, about 1 in 100,000.
    pa::Random::InitState(seed);
    Give(1, 0);
    Player().SetPandoraItem(1);
    ASSERT_NE(Slot(1).master->itemID, 0) << "seed " << seed;
    ASSERT_NE(Slot(1).master->itemID, 800) << "seed " << seed;
  }
}

TEST_F(ItemMenuTest, NoAdReadyOrNoFreeSlotIsSaidAndChangesNothing) {
  menu->Open();
  Select(6);
  Click(menu->pandoraButton.get());
  EXPECT_EQ(Message(), "しばらく時間を置いてください");
  Confirm(true);
  // With neither network ready the dialog is a plain notice, and confirming it must not start a
  // video.
  EXPECT_EQ(primary.shows + fallback.shows, 0);
  EXPECT_EQ(Slot(6).master->itemID, 0);

  // The slot was filled while the video ran: the reward has nowhere to go.
  fallback.ready = true;
  Click(menu->pandoraButton.get());
  Confirm(true);
  runtime->StepFrames(2);
  // Fills the slot between the start and the end of the video, so the check for a free slot has to
  // be made when the reward arrives.
  Give(6, 3, 700);
  fallback.Finish(pa::ShowResult::Finished);
  EXPECT_TRUE(Shown(dialog));
  EXPECT_EQ(Message(), "空いているスロットがありません");
  EXPECT_EQ(Slot(6).master->itemID, 3);
  EXPECT_EQ(Slot(6).exp, 700);
}

TEST_F(ItemMenuTest, EvolutionNamesItsTargetAndStartsTheItemAfresh) {
  // 600 exp passes both thresholds, 300 and 500, so both evolution buttons are there to click.
  Give(1, 1, 600, 3);
  menu->Open();
  Select(1);
  const pa::Handle<pa::GameObject> buttons[] = {menu->evol1, menu->evol2};
  const char* expected[] = {"「Great Blade」への進化を確定しますか",
                            "「Flame Blade」への進化を確定しますか"};
  for (int second = 0; second < 2; ++second) {
    Click(buttons[second]->GetComponent<pa::Image>());
    EXPECT_EQ(Message(), expected[second]);
    Confirm(false);
  }
  EXPECT_EQ(Slot(1).master->itemID, 1);
  Click(menu->evol2->GetComponent<pa::Image>());
  Confirm(true);
  EXPECT_EQ(Slot(1).master->itemID, 3);
  EXPECT_EQ(Slot(1).exp, 0);
  EXPECT_EQ(Slot(1).option0, 0);
  EXPECT_EQ(menu->itemName->text(), "Flame Blade");
  // Flame Blade has no evolutions of its own, so the panel must have been redrawn for the new row.
  EXPECT_FALSE(Shown(menu->evol1.get()));
  Settle();
  EXPECT_EQ(StoredId(1), 3);
}

TEST_F(ItemMenuTest, AnEvolutionIntoAMissingRowIsRefusedAndChangesNothing) {
  // 900 exp passes the threshold of 800, so the button shows although its target does not exist.
  Give(1, 2, 900);  // Great Blade evolves into 99, which the catalogue lacks
  menu->Open();
  Select(1);
  ASSERT_TRUE(Shown(menu->evol1.get()));
  Click(menu->evol1->GetComponent<pa::Image>());
  EXPECT_EQ(Message(), "進化先のアイテムが見つかりません");
  // Answering yes here merely closes the message; nothing may evolve behind it.
  Confirm(true);
  EXPECT_EQ(Slot(1).master->itemID, 2);
  EXPECT_EQ(Slot(1).exp, 900);
}

TEST_F(ItemMenuTest, LimitBreakAsksWithTheChanceOfTheNextBreak) {
  // Indexed by the breaks already made: 60 percent at option0 0, ten less for each one, and no
  // lower than 10 from option0 5 on.
  const int chance[] = {60, 50, 40, 30, 20, 10, 10, 10, 10};
  menu->Open();
  for (int option0 = 0; option0 < 9; ++option0) {
    Give(3, 1, 0, option0);
    Select(3);
    Click(menu->genkaiButton.get());
    EXPECT_EQ(Message(), "成功確率" + std::to_string(chance[option0]) +
                             "%で限界突破しますか。失敗した場合、消滅します。");
    Confirm(false);
    EXPECT_EQ(Slot(3).option0, option0) << "cancelling breaks nothing";
  }
  Give(3, 1, 0, 9);
  Select(3);
  Click(menu->genkaiButton.get());
  EXPECT_FALSE(Shown(dialog)) << "a ninth break asks nothing";
}

TEST_F(ItemMenuTest, LimitBreakSucceedsOrDestroysAsTheSeededDrawFalls) {
  // The draw is r in 0..99; at option0 8 the break holds when r < 10.
  auto drawFor = [](int seed) {
    pa::Random::InitState(seed);
    return pa::Random::Range(0, 100);
  };
  // -1 means not found yet. Each seed goes to the side its draw falls on, replacing an earlier
  // one, until both sides have a seed.
  int success = -1, failure = -1;
  for (int seed = 1; seed < 500 && (success < 0 || failure < 0); ++seed)
    (drawFor(seed) < 10 ? success : failure) = seed;
  ASSERT_GE(success, 0);
  ASSERT_GE(failure, 0);
  for (bool holds : {true, false}) {
    Give(2, 2, 420, 8);
    menu->Open();
    Select(2);
    Click(menu->genkaiButton.get());
    // Seeded after the question opens and before the answer, because the draw is made on
    // confirming.
    pa::Random::InitState(holds ? success : failure);
    Confirm(true);
    Settle();
    if (holds) {
      EXPECT_EQ(Slot(2).option0, 9);
      EXPECT_EQ(Slot(2).exp, 420);
      EXPECT_EQ(menu->itemName->text(), "Great Blade+9");
      EXPECT_FALSE(Shown(menu->genkaiButton.get()));
      EXPECT_EQ(StoredOption0(2), 9);
    } else {
      // A failed break costs the whole item, its exp included, and the slot returns to the Pandora
      // panel.
      EXPECT_EQ(Slot(2).master->itemID, 0);
      EXPECT_EQ(Slot(2).exp, 0);
      EXPECT_TRUE(Shown(menu->menuPandora.get()));
      EXPECT_EQ(StoredId(2), 0);
    }
  }
}

TEST_F(ItemMenuTest, AFailedSaveIsSaidKeptAndSavedAgainWithoutDrawingAgain) {
  int successSeed = 1;
  // Looks for the first seed whose draw is below 60, which succeeds at option0 0.
  while ([&] {
    pa::Random::InitState(successSeed);
    return pa::Random::Range(0, 100) >= 60;
  }())
    ++successSeed;
  Give(4, 3, 0, 0);
  menu->Open();
  Select(4);
  cloud.FailAlways(FakeCloud::Op::Save);
  Click(menu->genkaiButton.get());
  pa::Random::InitState(successSeed);
  Confirm(true);
  Settle();
  EXPECT_EQ(Slot(4).option0, 1) << "the outcome stays in memory";
  EXPECT_TRUE(menu->Unsaved());
  EXPECT_TRUE(Shown(menu->saveNotice.get()));

  // Retrying while the backend still fails keeps the notice; the draw is never repeated.
  Click(menu->retryButton.get());
  Settle();
  EXPECT_TRUE(Shown(menu->saveNotice.get()));
  cloud.failWhen.clear();
  pa::Random::InitState(0);  // a fresh draw now would be another outcome
  Click(menu->retryButton.get());
  Settle();
  EXPECT_FALSE(menu->Unsaved());
  EXPECT_FALSE(Shown(menu->saveNotice.get()));
  // A second break would have left option0 at 2 or an empty slot; 1 in memory and in the backend
  // shows that the retry saved the first outcome.
  EXPECT_EQ(Slot(4).option0, 1);
  EXPECT_EQ(StoredOption0(4), 1);
  EXPECT_EQ(StoredId(4), 3);
}

TEST_F(ItemMenuTest, AChangeLeftUnsavedIsStoredByTheNextAction) {
  Give(2, 3);
  Give(5, 2);
  menu->Open();
  cloud.FailAlways(FakeCloud::Op::Save);
  Select(2);
  Click(menu->removeButton.get());
  Confirm(true);
  Settle();
  ASSERT_TRUE(menu->Unsaved());
  cloud.failWhen.clear();
  // No retry is pressed: equipping slot 5 triggers a save of its own, which must also carry the
  // discard of slot 2 left over from the failed one.
  Select(5);
  Click(menu->equipButton.get());
  Settle();
  EXPECT_FALSE(Shown(menu->saveNotice.get()));
  EXPECT_EQ(StoredId(2), 0) << "the discard went with the next save";
  EXPECT_EQ(StoredId(0), 2);
}

}  // namespace
