/*
 * Checks how the menu loads a player's record from a fake cloud and when its battle button may
 * start the game. Opening sends a read, and the answer arrives only as Settle steps frames, so a
 * test can act before or after it. A missing record is created, whereas a failed read or creation
 * leaves a message and turns the next tap into a retry. Only once a record is in hand does a tap
 * begin loading the game.
 */
#include "game/menus/zonbi_menu.h"

#include <gtest/gtest.h>

#include "game/records/zonbi_data.h"
#include "menu_fixture.h"
#include "support/fake_cloud.h"

namespace {

using Op = FakeCloud::Op;

class ZonbiMenuTest : public ::testing::Test, public MenuFixture {
 protected:
  void SetUp() override {
    UseCloud(cloud);
    cloud.SetUser("2026121842");
    pa::GameObject* object = pa::GameObject::CreateUI("ZonbiMenu");
    pa::Transform* t = object->transform();
    object->SetActive(false);  // as the scene builder leaves it until Awake
    menu = object->AddComponent<ZonbiMenu>();
    menu->battleButton = Element<pa::Image>("Battle", t);
    menu->stage = Element<pa::Text>("Stage", t);
    menu->point = Element<pa::Text>("Point", t);
    menu->message = Element<pa::Text>("Message", t);
    object->SetActive(true);  // Awake: binds the button and hides the menu
    runtime->Step();
  }
  void TearDown() override {
    // The runtime is cleared and the backend taken out of the table here because cloud belongs to
    // this class: it is destroyed before the base destructor ends the runtime, whose pump refers
    // to it.
    runtime->Clear();
    pa::Services installed = pa::services();
    installed.cloud = nullptr;
    pa::InstallServices(installed);
  }
  void Settle() { runtime->StepFrames(10); }
  // A record of this player already in the backend.
  void StoredRecord(int stage, int point) {
    auto stored = pa::CloudObject::Create("zonbi");
    // Has to be the name SetUp signs in with, since the record stands for that player's own.
    stored->Set("userName", "2026121842");
    stored->Set("stage", stage);
    stored->Set("point", point);
    cloud.Save(stored, nullptr);
    Settle();
  }
  bool GameStarting() const { return app->LoadManager->loading; }
  // A hidden message reads as an empty string whatever text it still holds, so comparing with ""
  // means that the player sees no message.
  std::string Message() const {
    return Shown(menu->message.get()) ? menu->message->text() : std::string();
  }

  FakeCloud cloud;
  ZonbiMenu* menu = nullptr;
};

TEST_F(ZonbiMenuTest, FirstOpeningCreatesTheRecordAndThenTheBattleButtonStartsTheGame) {
  menu->Open();
  Click(menu->battleButton.get());  // still being read: waits
  EXPECT_FALSE(GameStarting());
  Settle();
  ASSERT_EQ(cloud.Objects("zonbi").size(), 1u);
  // The tap made during the read was ignored and did not send a second one.
  EXPECT_EQ(cloud.calls[Op::Find], 1);
  EXPECT_EQ(menu->stage->text(), "0");
  EXPECT_EQ(menu->point->text(), "0");
  EXPECT_EQ(Message(), "");
  Click(menu->battleButton.get());
  EXPECT_TRUE(GameStarting());
}

TEST_F(ZonbiMenuTest, AFailedReadCreatesNothingAndATapReadsAgain) {
  StoredRecord(7, 300);
  cloud.FailAlways(Op::Find);
  menu->Open();
  Settle();
  EXPECT_EQ(cloud.Objects("zonbi").size(), 1u) << "a second record would hide the first";
  EXPECT_EQ(Message(), "記録を読み込めませんでした\nバトルをタップしてもう一度");
  EXPECT_FALSE(GameStarting());

  cloud.failWhen.clear();
  Click(menu->battleButton.get());
  EXPECT_FALSE(GameStarting()) << "the tap reads again, it does not start the game";
  Settle();
  EXPECT_EQ(menu->stage->text(), "7");
  EXPECT_EQ(menu->point->text(), "300");
  EXPECT_EQ(Message(), "");
  Click(menu->battleButton.get());
  EXPECT_TRUE(GameStarting());
}

TEST_F(ZonbiMenuTest, AFailedCreationIsToldAndATapTriesAgain) {
  cloud.FailAlways(Op::Save);
  menu->Open();
  Settle();
  EXPECT_EQ(Message(), "記録を作れませんでした\nバトルをタップしてもう一度");
  EXPECT_EQ(menu->stage->text(), "0");
  Click(menu->battleButton.get());
  Settle();
  EXPECT_FALSE(GameStarting());
  // One save from opening the menu and one from the first tap, each refused.
  EXPECT_EQ(cloud.calls[Op::Save], 2);

  cloud.failWhen.clear();
  // This tap only creates the record; starting the game takes another one.
  Click(menu->battleButton.get());
  Settle();
  EXPECT_EQ(cloud.Objects("zonbi").size(), 1u);
  EXPECT_EQ(Message(), "");
  Click(menu->battleButton.get());
  EXPECT_TRUE(GameStarting());
}

TEST_F(ZonbiMenuTest, ReopeningShowsTheRecordInMemoryWithoutAsking) {
  StoredRecord(2, 40);
  menu->Open();
  Settle();
  // Changes the copy in memory alone, while the backend still holds 2 and 40. Seeing 5 and 120
  // straight after the second Open, with no frames stepped, shows where the numbers came from.
  app->ZonbiData->stage = 5;
  app->ZonbiData->point = 120;
  menu->Close();
  Settle();
  EXPECT_FALSE(Shown(menu));
  menu->Open();
  EXPECT_EQ(menu->stage->text(), "5");
  EXPECT_EQ(menu->point->text(), "120");
  EXPECT_EQ(cloud.calls[Op::Find], 1);
}

}  // namespace
