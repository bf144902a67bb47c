/*
 * Drives the top menu as a player would and checks what its widgets show. Each test gets a newly
 * built scene from MenuFixture, changes the player, buff or ad state, and then calls Open, which
 * is when the menu copies that state into its texts, gauge and icon. Button presses lead on to the
 * dialog, the fake ads or the scene change. Frames are stepped by hand, so a test decides how far
 * an animation or a load has got when it looks.
 */
#include "game/menus/top_menu.h"

#include <gtest/gtest.h>

#include "menu_fixture.h"

namespace {

class TopMenuTest : public ::testing::Test, public MenuFixture {
 protected:
  void SetUp() override { runtime->Step(); }
  PlayerData& Player() { return *app->PlayerData; }
};

TEST_F(TopMenuTest, IsHiddenUntilOpenedAndFilledFromThePlayerRecord) {
  EXPECT_FALSE(Shown(top));
  Player().level = 10;
  Player().exp = 500;
  top->Open();
  EXPECT_TRUE(Shown(top));
  EXPECT_EQ(top->nameText->text(), "ゆうしゃ");
  EXPECT_EQ(top->levelText->text(), "10");
  EXPECT_EQ(top->equipName->text(), Player().EquipItem().ItemName());
  EXPECT_EQ(top->attackText->text(), std::to_string(Player().BattleATK()));
  EXPECT_EQ(top->defText->text(), std::to_string(Player().BattleVit()));
  EXPECT_EQ(top->hpText->text(), "1100");
  EXPECT_EQ(top->itemLevelText->text(), "2");
  // The weapon's 12 str against 3 vit keeps the two figures apart. Were they equal, the checks
  // above would pass even with the two labels filled the wrong way round.
  EXPECT_NE(top->attackText->text(), top->defText->text());
}

TEST_F(TopMenuTest, GaugeIsTheShareOfTheNextLevelsExperience) {
  struct Case {
    int level, exp;
    float fill;
  };
  // The expected shares imply what a level needs: 500 / 0.5 = 1000 at level 10, 2175 / 0.75 = 2900
  // at level 29, but 15000 / 0.5 = 30000 at level 30. Levels 29 and 30 are there to hold both
  // sides of that jump.
  for (Case c :
       {Case{10, 500, 0.5f}, Case{30, 15000, 0.5f}, Case{29, 2175, 0.75f}, Case{1, 0, 0.0f}}) {
    Player().level = c.level;
    Player().exp = c.exp;
    top->Open();
    EXPECT_FLOAT_EQ(top->gauge->fillAmount(), c.fill) << "level " << c.level;
  }
}

TEST_F(TopMenuTest, IconComesFromTheItemsIconPathAndAMissingOneKeepsThePrevious) {
  auto sprite = std::make_shared<pa::Sprite>();
  sprite->name = "item_7";
  // The weapon's iconPath "7" is expected to lead to this resource name, so the sprite has to be
  // registered before Open looks for it.
  pa::Resources::RegisterSprite("item/icon/item_7", sprite);
  top->Open();
  ASSERT_NE(top->itemIcon->sprite(), nullptr);
  EXPECT_EQ(top->itemIcon->sprite()->name, "item_7");
  weapon.iconPath = "no_such_icon";
  top->Open();
  EXPECT_EQ(top->itemIcon->sprite()->name, "item_7");
}

TEST_F(TopMenuTest, BuffOfferGrantsOnlyAVideoWatchedToTheEnd) {
  enum class Ad { PrimaryFinished, PrimarySkipped, FallbackFinished, FallbackFailed, Declined };
  struct Case {
    Ad ad;
    bool granted;
  };
  for (Case c : {Case{Ad::PrimaryFinished, true}, Case{Ad::PrimarySkipped, false},
                 Case{Ad::FallbackFinished, true}, Case{Ad::FallbackFailed, false},
                 Case{Ad::Declined, false}}) {
    // A pass that granted the buff leaves it running, which would hide the offer button in the
    // next one.
    NoBuff();
    // Exactly one of the two ads is ready in each pass. When the offer is declined the fallback is
    // ready, so a count of zero shows there comes from pressing No and not from the lack of an ad.
    primary.ready = c.ad == Ad::PrimaryFinished || c.ad == Ad::PrimarySkipped;
    fallback.ready = !primary.ready;
    primary.shows = fallback.shows = 0;
    top->Open();
    ASSERT_TRUE(Shown(top->expBuffButton.get()));
    Click(top->expBuffButton.get());
    ASSERT_TRUE(Shown(dialog));
    EXPECT_EQ(dialog->message->text(), "広告を見てアイテム経験値を上昇させます（30分間)");
    Click(c.ad == Ad::Declined ? dialog->button2.get() : dialog->button1.get());
    EXPECT_FALSE(Shown(dialog));
    runtime->StepFrames(2);
    switch (c.ad) {
      case Ad::PrimaryFinished:
        primary.Finish(15, false);
        break;
      case Ad::PrimarySkipped:
        primary.Finish(6, true);
        break;
      case Ad::FallbackFinished:
        fallback.Finish(pa::ShowResult::Finished);
        break;
      case Ad::FallbackFailed:
        fallback.Finish(pa::ShowResult::Failed);
        break;
      case Ad::Declined:
        break;
    }
    EXPECT_EQ(primary.shows + fallback.shows, c.ad == Ad::Declined ? 0 : 1);
    EXPECT_EQ(app->CheckItemExpBuff(), c.granted) << static_cast<int>(c.ad);
    EXPECT_EQ(prefs.HasKey("ItemExpTime"), c.granted) << "the grant is stored";
    // Checked without another Open: the menu has to swap the offer for the buff text as soon as
    // the ad reports its end.
    EXPECT_EQ(Shown(top->itemBuff.get()), c.granted);
    EXPECT_EQ(Shown(top->expBuffButton.get()), !c.granted);
    if (c.granted) {
      EXPECT_EQ(top->itemBuff->text(), "アイテム経験値上昇中");
    }
    // Without this, the key stored by the first pass would still be found in the second, where the
    // skipped ad must leave none.
    prefs.values.clear();
  }
}

TEST_F(TopMenuTest, NoAdReadyShowsTheWaitNoticeAndShowsNothing) {
  NoBuff();
  top->Open();
  Click(top->expBuffButton.get());
  ASSERT_TRUE(Shown(dialog));
  EXPECT_EQ(dialog->message->text(), "しばらく時間を置いてください");
  Click(dialog->button1.get());
  EXPECT_FALSE(Shown(dialog));
  EXPECT_EQ(primary.shows + fallback.shows, 0);
  EXPECT_FALSE(app->CheckItemExpBuff());
}

TEST_F(TopMenuTest, ActiveBuffHidesTheOfferUntilTheMenuIsOpenedAgain) {
  app->SetExpBuffTime();
  top->Open();
  EXPECT_TRUE(Shown(top->itemBuff.get()));
  EXPECT_FALSE(Shown(top->expBuffButton.get()));
  NoBuff();  // the 30 minutes have run out while the menu stays open
  runtime->StepFrames(5);
  EXPECT_TRUE(Shown(top->itemBuff.get()));
  top->Open();
  EXPECT_FALSE(Shown(top->itemBuff.get()));
  EXPECT_TRUE(Shown(top->expBuffButton.get()));
}

TEST_F(TopMenuTest, CloseHidesAfterTheAnimationAndAReopenDuringItStaysOpen) {
  top->Open();
  runtime->StepSeconds(1);
  top->Close();
  EXPECT_TRUE(Shown(top)) << "still animating";
  runtime->StepSeconds(1);
  EXPECT_FALSE(Shown(top));

  top->Open();
  runtime->StepSeconds(1);
  top->Close();
  // Two frames leave the closing animation unfinished, so the Open that follows meets a hide still
  // pending. The full second after it gives a leftover hide time to strike.
  runtime->StepFrames(2);
  top->Open();
  runtime->StepSeconds(1);
  EXPECT_TRUE(Shown(top));
}

TEST_F(TopMenuTest, BattleCoversTheScreenThenLoadsTheGameSceneOnce) {
  int builds = 0;
  pa::Scenes::Register("game", [&](pa::Scene) { ++builds; });
  top->Open();
  Click(top->battleButton.get());
  // The second press comes while the first load is still under way and must not queue another,
  // which the build count of 1 confirms at the end.
  Click(top->battleButton.get());
  EXPECT_TRUE(app->LoadManager->loading);
  runtime->StepSeconds(0.5);
  EXPECT_EQ(builds, 0) << "the load waits for the cover";
  runtime->StepSeconds(1.5);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(pa::Scenes::GetActiveScene().name(), "game");
}

}  // namespace
