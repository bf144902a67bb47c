/*
 * Checks when the event menu offers a boss fight and when it shows its error text, against a fake
 * cloud whose boss records the tests write. A test fills the eventboss class through Bosses, opens
 * the menu, steps two frames so the query can answer, then reads what is shown. The menu holds an
 * answer for a minute by updateTime, so a new query needs that field set far back or enough game
 * time to pass.
 */
#include "game/menus/event_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "menu_fixture.h"
#include "platform/access/cloud_object_access.h"
#include "support/fake_cloud.h"

namespace {

using Op = FakeCloud::Op;

class EventMenuTest : public ::testing::Test, public MenuFixture {
 protected:
  void SetUp() override {
    UseCloud(cloud);
    pa::GameObject* object = pa::GameObject::CreateUI("EventMenu");
    // Stays inactive while the fields are filled, because Awake runs on activation and needs the
    // elements in place.
    object->SetActive(false);
    menu = object->AddComponent<EventMenu>();
    menu->battleButton = Element<pa::Image>("BattleButton", object->transform());
    menu->errorText = Element<pa::Text>("ErrorText", object->transform());
    menu->bossImage = Element<pa::Image>("Boss", object->transform());
    menu->bossHpText = Element<pa::Text>("BossHP", object->transform());
    menu->bossLook = [this](int enemyid) {
      // Noting each request lets a test tell which boss was chosen, or that no picture was asked
      // for.
      looked.push_back(enemyid);
      return enemyid == 99 ? nullptr : look;
    };
    object->SetActive(true);  // Awake: binds the button, hides both and the menu
    runtime->Step();
  }
  // The fake goes before the fixture's engine does.
  void TearDown() override {
    pa::Services installed = pa::services();
    // Clearing one pointer in a copy leaves the other services installed while the engine shuts
    // down.
    installed.cloud = nullptr;
    pa::InstallServices(installed);
  }

  // Every boss gets `maxhp` when it is above 0, as the operators' tool writes it.
  void Bosses(std::initializer_list<std::int64_t> hps, std::int64_t maxhp = 0) {
    // Order matters, as the menu takes the first live record. Ids come from the size before the
    // push: the first boss has enemyid 12, the second 13.
    auto& list = cloud.classes["eventboss"];
    list.clear();
    for (std::int64_t hp : hps) {
      auto boss = pa::CloudObject::WithoutData("eventboss", "b" + std::to_string(list.size()));
      pa::CloudObjectAccess::SetField(*boss, "hp", hp);
      pa::CloudObjectAccess::SetField(*boss, "vit", std::int64_t{4});
      pa::CloudObjectAccess::SetField(*boss, "enemyid",
                                      static_cast<std::int64_t>(12 + list.size()));
      if (maxhp > 0) pa::CloudObjectAccess::SetField(*boss, "maxhp", maxhp);
      list.push_back(boss);
    }
  }
  // Button shown, error text shown.
  std::pair<bool, bool> Showing() {
    return {Shown(menu->battleButton.get()), Shown(menu->errorText.get())};
  }

  FakeCloud cloud;
  EventMenu* menu = nullptr;
  pa::SpriteRef look = std::make_shared<pa::Sprite>();
  std::vector<int> looked;  // the enemy ids whose pictures were asked for
};

TEST_F(EventMenuTest, TheOfferShowsTheLiveBossItselfWithItsHitPoints) {
  struct Case {
    const char* what;
    std::initializer_list<std::int64_t> bosses;
    std::vector<int> looked;  // the first live boss, as the fight takes it
    bool shown;
    const char* hp;
    std::int64_t maxhp = 0;  // none: a record from before the maximum was written
  };
  // A boss is live with hp above 0, so {0, 250} passes over enemyid 12 and asks for 13. Without a
  // maximum the text is the bare value.
  const Case cases[] = {
      {"a live boss after a fallen one", {0, 250}, {13}, true, "HP 250"},
      {"the first of two live bosses", {900, 40}, {12}, true, "HP 900"},
      {"no live boss", {0}, {}, false, nullptr},
      {"a boss with its maximum", {0, 250}, {13}, true, "HP 250 / 1000", 1000},
      {"a full boss with its maximum", {900, 40}, {12}, true, "HP 900 / 900", 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bosses(c.bosses, c.maxhp);
    looked.clear();
    // An hour before time zero counts as stale; otherwise the previous case's answer would still
    // hold.
    menu->updateTime = -3600;
    menu->Open();
    runtime->StepFrames(2);
    EXPECT_EQ(looked, c.looked);
    EXPECT_EQ(Shown(menu->bossImage.get()), c.shown);
    EXPECT_EQ(Shown(menu->bossHpText.get()), c.shown);
    if (c.shown) {
      EXPECT_EQ(menu->bossImage->sprite(), look);
      EXPECT_EQ(menu->bossHpText->text(), c.hp);
    }
  }
}

TEST_F(EventMenuTest, FirstOpeningShowsNothingUntilTheAnswerThenExactlyOne) {
  struct Case {
    const char* what;
    std::initializer_list<std::int64_t> bosses;
    bool fails;
    bool offered;
  };
  const Case cases[] = {
      {"a live boss", {0, 250}, false, true},
      {"only fallen bosses", {0, 0}, false, false},
      {"no boss at all", {}, false, false},
      {"the query fails", {250}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bosses(c.bosses);
    cloud.failWhen.clear();
    if (c.fails) cloud.FailAlways(Op::Find);
    menu->updateTime = -3600;
    // The previous case left one of the two shown, so both are hidden to restore a first opening.
    menu->battleButton->gameObject()->SetActive(false);
    menu->errorText->gameObject()->SetActive(false);
    menu->Open();
    EXPECT_TRUE(Shown(menu));
    EXPECT_EQ(Showing(), std::pair(false, false));
    runtime->StepFrames(2);
    EXPECT_EQ(Showing(), std::pair(c.offered, !c.offered));
  }
}

TEST_F(EventMenuTest, AnAnswerHoldsForAMinuteAndAFailureIsAskedAgainAtOnce) {
  Bosses({250});
  menu->Open();
  runtime->StepFrames(2);
  EXPECT_EQ(cloud.calls[Op::Find], 1);
  EXPECT_EQ(Showing(), std::pair(true, false));

  // The boss falls meanwhile; half a minute later the menu still offers it.
  Bosses({0});
  menu->Close();
  runtime->StepSeconds(30);
  menu->Open();
  runtime->StepFrames(2);
  EXPECT_EQ(cloud.calls[Op::Find], 1);
  EXPECT_EQ(Showing(), std::pair(true, false));

  // 30 and 31 seconds make 61 since the first answer, so this opening asks again.
  runtime->StepSeconds(31);
  menu->Open();
  runtime->StepFrames(2);
  EXPECT_EQ(cloud.calls[Op::Find], 2);
  EXPECT_EQ(Showing(), std::pair(false, true));

  // A failure sets no time: the very next opening asks again.
  runtime->StepSeconds(61);
  cloud.FailAlways(Op::Find);
  menu->Open();
  runtime->StepFrames(2);
  cloud.failWhen.clear();
  Bosses({250});
  menu->Open();
  runtime->StepFrames(2);
  // Four queries: the first opening, the one after 61 seconds, the failed one, and the one right
  // after it without a wait.
  EXPECT_EQ(cloud.calls[Op::Find], 4);
  EXPECT_EQ(Showing(), std::pair(true, false));
}

}  // namespace
