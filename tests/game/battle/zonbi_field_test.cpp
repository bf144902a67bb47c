// Field objects bought with Zonbi points, the zombies that chase, fight and die, and the
// status panel that shows the room and offers what the player stands at.

#include "game/battle/view/zonbi_info.h"
#include "game/items/pandora_master.h"
#include "game/ui/tween_scale.h"
#include "zonbi_fixture.h"

namespace {

// Adds the chest's item table to the Zonbi scene, and a helper that places a zombie of a chosen
// stage without going through the rules object.
class ZonbiFieldTest : public ZonbiTest {
 protected:
  void SetUp() override {
    ZonbiTest::SetUp();
    auto* table = app->gameObject()->AddComponent<PandoraMaster>();
    // With a single entry, for item 2, the chest's draw can have just one outcome.
    table->pandoraList = {{2, 1}};
    app->zonbiPandora = table;
  }
  ZonbiEnemy* Zombie(int stage, pa::Vector3 at) {
    pa::GameObject* o =
        pa::Object::Instantiate(pa::Resources::LoadTemplate(GameRuleManager::ENEMY_MOULD), at);
    auto* z = o->GetComponent<ZonbiEnemy>();
    z->SetUp(stage, false);
    return z;
  }
  int State(ZonbiEnemy* z) const { return z->animator->GetInteger("state"); }
};

TEST_F(ZonbiFieldTest, APlayerWithExactlyThePriceBuysAndTooFewPointsOrNoUseBuyNothing) {
  StartZonbi();
  // One point short is refused and the exact price is accepted, which leaves 0, so the balance is
  // compared with "at least the price".
  zonbi->point = kKeyPrice - 1;
  key1->Release();
  EXPECT_TRUE(key1->use);
  zonbi->point = kKeyPrice;
  key1->Release();
  EXPECT_FALSE(key1->use);
  EXPECT_EQ(zonbi->point, 0);
  zonbi->point = 500;
  key1->Release();
  chest->Release();
  EXPECT_EQ(zonbi->point, 500) << "a released key and a hidden chest cost nothing";
}

TEST_F(ZonbiFieldTest, TheHealingMachineHealsAndChargesAtEveryPurchase) {
  StartZonbi();
  // The machine starts out of use; this call takes the place of buying both power keys.
  cola->SetUse();
  // Unlike a key, the machine stays in use after a sale and charges each time: 1000, then 900,
  // then 800.
  for (int purchase = 1; purchase <= 2; ++purchase) {
    game->Player->Status()->HP = 7;
    cola->Release();
    EXPECT_EQ(game->Player->Status()->HP, record->MaxHP());
    EXPECT_TRUE(cola->use);
    EXPECT_EQ(zonbi->point, 1000 - purchase * kKeyPrice);
  }
}

TEST_F(ZonbiFieldTest, TheChestGivesAnItemIntoAFreeSlotAndHides) {
  StartZonbi();
  chest->SetUse();
  EXPECT_TRUE(ChildShown(chest));
  ASSERT_TRUE(record->ItemFree());
  // Joining the game may already have saved, so the test compares with the count taken here and
  // not with zero.
  const int before = cloud.calls[FakeCloud::Op::Save];
  chest->Release();
  EXPECT_FALSE(chest->use);
  EXPECT_FALSE(ChildShown(chest));
  EXPECT_EQ(record->itemList[1].master->itemID, 2);
  EXPECT_EQ(zonbi->point, 1000 - kKeyPrice);
  // The save does not have to happen inside Release, so a few frames are allowed for it.
  runtime.StepFrames(3);
  EXPECT_GT(cloud.calls[FakeCloud::Op::Save], before) << "the player record is saved";
}

TEST_F(ZonbiFieldTest, AZombieWalksToThePlayerFacingItsWayAndAttacksWhenItStands) {
  StartZonbi();
  game->Player->transform()->SetPosition({0, 0, 0});
  ZonbiEnemy* z = Zombie(1, {5, 0, 0});
  z->agent2D->SetStoppingDistance(0.5f);
  runtime.StepFrames(5);
  EXPECT_EQ(State(z), ZonbiEnemy::STATE_WALK);
  EXPECT_EQ(z->transform()->localScale().x, 1) << "walking left, the art's own way";
  EXPECT_FLOAT_EQ(z->agent2D->speed(), 0.8f);
  // From 5 away at speed 0.8 it takes about (5 - 0.5) / 0.8 = 5.6 s to come within the stopping
  // distance; 8 s leaves a margin.
  runtime.StepSeconds(8);
  EXPECT_LT(z->transform()->position().x, 0.6f);
  EXPECT_EQ(State(z), ZonbiEnemy::STATE_ATTACK);
  // With the player out of reach on the other side, the zombie must drop its attack, walk again
  // and turn to the right.
  game->Player->transform()->SetPosition({8, 0, 0});
  runtime.StepSeconds(1);
  EXPECT_EQ(State(z), ZonbiEnemy::STATE_WALK);
  EXPECT_EQ(z->transform()->localScale().x, -1);
}

TEST_F(ZonbiFieldTest, HitsOfPlayersHurtAtLeastOneAndTheDeathIsReportedPaidAndRemoved) {
  StartZonbi();
  ZonbiEnemy* z = Zombie(10, {3, 0, 0});  // HP 200, VIT 20
  EXPECT_FALSE(z->OnHitCollision(*MakeHit(-1, 999))) << "another enemy's blow";
  EXPECT_EQ(z->Status()->HP, 200);
  // 21 - 20 = 1. The blow comes from another player and still counts on this client.
  EXPECT_TRUE(z->OnHitCollision(*MakeHit(2, 21)));
  EXPECT_EQ(z->Status()->HP, 199);
  EXPECT_TRUE(z->OnHitCollision(*MakeHit(kLocal, 5)));
  EXPECT_EQ(z->Status()->HP, 198) << "a weak blow still hurts 1";
  // 218 - 20 = 198, exactly what is left. A zombie dies at 0, whereas a player character at 0 is
  // still alive.
  EXPECT_TRUE(z->OnHitCollision(*MakeHit(kLocal, 218)));
  EXPECT_TRUE(z->dead);
  EXPECT_TRUE(z->agent2D->isStopped());
  EXPECT_EQ(zonbi->point, 1000 + 80);
  // The death is reported to the master client alone and not to the whole room, even though the
  // local player is the master here.
  const auto reports = room.CallsOf("EnemyDeadRPC");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].target, pa::RpcTarget::MasterClient);
  EXPECT_FALSE(z->OnHitCollision(*MakeHit(kLocal, 500))) << "the dead take no hits";
  runtime.StepFrames(2);
  EXPECT_EQ(State(z), EnemyObject::DEAD_ANIME);
  // The zombie will be destroyed, so it is watched through a handle, which then gives null; the
  // raw pointer must not be used after that.
  pa::Handle<ZonbiEnemy> handle(z);
  runtime.StepSeconds(3.8);
  EXPECT_TRUE(handle.get());
  runtime.StepSeconds(0.3);
  EXPECT_FALSE(handle.get()) << "removed 4 s after death";
}

TEST_F(ZonbiFieldTest, AStageZeroZombieDiesAtTheFirstHitForNoPoints) {
  StartZonbi();
  // A blow of 1 is enough at stage 0, and the kill leaves the starting 1000 points unchanged.
  ZonbiEnemy* z = Zombie(0, {3, 0, 0});
  EXPECT_TRUE(z->OnHitCollision(*MakeHit(2, 1)));
  EXPECT_TRUE(z->dead);
  EXPECT_EQ(zonbi->point, 1000);
}

// Builds the status panel by hand: text fields, a gauge and a buy button that opens and closes
// with a scale animation. Buy() sends a press and a release to the button's touch sender, so a
// purchase goes through the panel and not straight to the field object.
class ZonbiInfoTest : public ZonbiTest {
 protected:
  void SetUp() override {
    ZonbiTest::SetUp();
    pa::GameObject* o = pa::GameObject::CreateUI("ZonbiInfo");
    // The object stays inactive until its references are set, so that the panel does not start
    // with empty ones.
    o->SetActive(false);
    info = o->AddComponent<ZonbiInfo>();
    auto text = [&](const char* name) {
      return pa::GameObject::CreateUI(name, o->transform())->AddComponent<pa::Text>();
    };
    info->life = text("Life");
    info->stage = text("Stage");
    info->time = text("Time");
    info->gameend = text("GameEnd");
    info->point = text("Point");
    info->keyPoint = text("KeyPoint");
    info->keyTitle = text("KeyTitle");
    pa::GameObject* panel = pa::GameObject::CreateUI("BuyButton", o->transform());
    buyImage = pa::GameObject::CreateUI("Button", panel->transform())->AddComponent<pa::Image>();
    auto* grow = panel->AddComponent<TweenScale>();
    grow->target = panel;
    // Opening or closing takes 0.2 s, which is why the tests step 0.5 s before they look at a
    // finished change.
    grow->animationTime = 0.2f;
    info->tweenBuy = panel->AddComponent<TweenAnimation>();
    info->buyButton = panel;
    info->hpGauge = pa::GameObject::CreateUI("Gauge", o->transform())->AddComponent<pa::Image>();
    o->SetActive(true);
  }
  bool PanelOpen() const { return info->buyButton->activeSelf(); }
  void Buy() {
    // Press and release share one position, so the touch counts as a tap and not as a drag.
    pa::PointerEventData data(1, {10, 10}, {10, 10}, {0, 0});
    auto* sender = Lattice::Input::InputExtensions::OnTouchEvent(buyImage);
    sender->OnPointerDown(data);
    sender->OnPointerUp(data);
  }
  void StandAt(pa::Vector2 at) {
    game->Player->transform()->SetPosition({at.x, at.y, 0});
    // The panel needs a frame to look at the new position.
    runtime.Step();
  }
  ZonbiInfo* info = nullptr;
  pa::Image* buyImage = nullptr;
};

TEST_F(ZonbiInfoTest, BeforeTheRulesArriveThePanelShowsAndOffersNothing) {
  runtime.StepFrames(3);
  EXPECT_EQ(info->life->text(), "");
  EXPECT_FALSE(PanelOpen());
}

TEST_F(ZonbiInfoTest, ShowsTheRoomTheCountdownAndTheEnd) {
  StartZonbi();
  runtime.Step();
  EXPECT_EQ(info->life->text(), "4");
  EXPECT_EQ(info->stage->text(), "0");
  EXPECT_EQ(info->point->text(), "1000");
  EXPECT_EQ(info->time->text(), "10");
  // 10 - 3.6 leaves 6.4 s, which is shown rounded up as 7.
  Wait(3.6);
  EXPECT_EQ(info->time->text(), "7");
  EXPECT_TRUE(info->time->gameObject()->activeSelf());
  EXPECT_FALSE(info->gameend->gameObject()->activeSelf());
  game->Player->Status()->HP = record->MaxHP() / 4;
  // 3.6 + 7 passes the 10 s countdown, so the first stage has begun.
  Wait(7);
  EXPECT_FALSE(info->time->gameObject()->activeSelf()) << "stage 1 runs";
  EXPECT_EQ(info->stage->text(), "1");
  EXPECT_FLOAT_EQ(info->hpGauge->fillAmount(), 0.25f);
  // Four departures bring the life count from 4 to 0, and that ends the game.
  for (int i = 0; i < 4; ++i)
    rules->OnPlayerLeftRoom(FakeRoom::Player(2, "Rival"));
  runtime.Step();
  EXPECT_TRUE(info->gameend->gameObject()->activeSelf());
  EXPECT_EQ(info->life->text(), "0");
}

TEST_F(ZonbiInfoTest, OffersTheFirstObjectInRangeAndKeepsItUntilThePlayerWalksAway) {
  StartZonbi();
  // key1 stands at (3, 0) and key2 at (6, 0): half-way, neither is in range.
  StandAt({4.5f, 0});
  EXPECT_FALSE(PanelOpen());
  StandAt({3.5f, 0});
  ASSERT_TRUE(PanelOpen());
  EXPECT_EQ(info->keyTitle->text(), "Object 1");
  EXPECT_EQ(info->keyPoint->text(), "100");
  // At x = 3.8 the player is 0.4 from key2 but 0.8 from key1, so being nearer does not win the
  // offer.
  key2->transform()->SetPosition({4.2f, 0, 0});
  StandAt({3.8f, 0});
  EXPECT_EQ(info->keyTitle->text(), "Object 1") << "both in range: the earlier one";
  // Now key1 is 1.6 away, farther than the 1.5 at which nothing was offered above. An open panel
  // thus lets go at a greater distance than it opens at, which keeps it from flickering at the
  // edge.
  StandAt({4.6f, 0});
  EXPECT_EQ(info->keyTitle->text(), "Object 1") << "an open panel keeps its object";
  EXPECT_EQ(info->currentObj.get(), key1);
}

TEST_F(ZonbiInfoTest, ABoughtKeyClosesThePanelWhileThePoweredMachineStaysOffered) {
  StartZonbi();
  StandAt({3.2f, 0});
  ASSERT_TRUE(PanelOpen());
  Buy();
  EXPECT_FALSE(key1->use);
  // The sold key is dropped on the next frame, while the button stays active until its closing
  // animation ends. A tap in that time finds no current object to buy.
  runtime.Step();
  EXPECT_EQ(info->currentObj.get(), nullptr);
  EXPECT_TRUE(PanelOpen()) << "closing";
  Buy();
  EXPECT_EQ(zonbi->point, 1000 - kKeyPrice) << "a tap while closing buys nothing";
  runtime.StepSeconds(0.5);
  EXPECT_FALSE(PanelOpen());

  cola->SetUse();
  StandAt({-3.2f, 0});
  ASSERT_TRUE(PanelOpen());
  // The machine is still in use after the sale, so the panel has no reason to close.
  Buy();
  runtime.StepFrames(3);
  EXPECT_TRUE(PanelOpen());
  EXPECT_EQ(info->currentObj.get(), cola);
}

TEST_F(ZonbiInfoTest, AfterAPurchaseTheNextObjectInRangeIsOffered) {
  StartZonbi();
  // With the player at 3.3 both keys are 0.3 away, and key1, the earlier one, is offered first.
  key2->transform()->SetPosition({3.6f, 0, 0});
  StandAt({3.3f, 0});
  ASSERT_EQ(info->currentObj.get(), key1);
  Buy();
  // Long enough for the panel to close on key1 and open again for key2.
  runtime.StepSeconds(0.5);
  EXPECT_TRUE(PanelOpen());
  EXPECT_EQ(info->currentObj.get(), key2);
  EXPECT_EQ(info->keyTitle->text(), "Object 2");
  Buy();
  EXPECT_FALSE(key2->use);
}

}  // namespace
