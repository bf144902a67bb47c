// The fight screen's own signs of the local character: the auto button's look and the hit
// point gauge, both following the character as the game changes it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/battle_fixture.h"
#include "game/battle/view/auto_button_look.h"
#include "game/battle/view/own_hp_gauge.h"

namespace {

class FightHudTest : public BattleTest {
 protected:
  // The sprites carry no picture; the test tells them apart by name.
  static pa::SpriteRef Named(const char* name) {
    auto sprite = std::make_shared<pa::Sprite>();
    sprite->name = name;
    return sprite;
  }
};

TEST_F(FightHudTest, TheAutoButtonIsLitWhileAutomaticAttackIsOnAndWalkingPutsItBack) {
  auto* button = pa::GameObject::CreateUI("AutoButton")->AddComponent<pa::Image>();
  game->autoButton = button;
  auto* look = button->gameObject()->AddComponent<AutoButtonLook>();
  look->button = button;
  look->normal = Named("normal");
  look->lit = Named("lit");
  pa::PointerEventData press;
  // The look follows the character frame by frame, so a frame is run before checking. The sprite
  // is asserted first because its name is read through the pointer.
  auto shows = [&](const char* name, float scale) {
    runtime.Step();
    ASSERT_TRUE(button->sprite());
    EXPECT_EQ(button->sprite()->name, name);
    EXPECT_FLOAT_EQ(button->transform()->localScale().x, scale);
  };

  shows("normal", 1);  // before the character is there
  JoinGame();
  shows("normal", 1);
  game->ClickAuto(Lattice::Input::TouchEventArgs(press));
  ASSERT_TRUE(game->Player->bAuto);
  shows("lit", AutoButtonLook::PRESSED_SCALE);
  game->Player->AxisEvent({0, 0});  // a resting stick keeps it on
  shows("lit", AutoButtonLook::PRESSED_SCALE);
  game->Player->AxisEvent({1, 0});
  ASSERT_FALSE(game->Player->bAuto);
  shows("normal", 1);
  game->ClickAuto(Lattice::Input::TouchEventArgs(press));
  shows("lit", AutoButtonLook::PRESSED_SCALE);
}

TEST_F(FightHudTest, TheOwnGaugeShowsTheCharactersHitPointsOutOfTheRecordsMaximum) {
  pa::GameObject* frame = pa::GameObject::CreateUI("OwnHp");
  auto* fill = pa::GameObject::CreateUI("Gauge", frame->transform())->AddComponent<pa::Image>();
  auto* text = pa::GameObject::CreateUI("HpText", frame->transform())->AddComponent<pa::Text>();
  // The gauge sits outside the frame it shows and hides. Inside it, hiding the frame would switch
  // the gauge off too, and it could not bring the frame back.
  auto* gauge = pa::GameObject::CreateUI("Canvas")->AddComponent<OwnHpGauge>();
  gauge->gauge = fill;
  gauge->hpText = text;
  gauge->frame = frame;

  runtime.Step();
  EXPECT_FALSE(frame->activeSelf());  // no character yet
  JoinGame();
  runtime.Step();
  const int max = record->MaxHP();
  EXPECT_TRUE(frame->activeSelf());
  EXPECT_EQ(text->text(), "HP " + std::to_string(max) + " / " + std::to_string(max));
  EXPECT_FLOAT_EQ(fill->fillAmount(), 1);

  struct Case {
    int hp;
    int shownHp;
    float fill;
  };
  // The bar is hp over the maximum, never below 0: -30 shows as 0 with an empty bar. The exact
  // 0.25 needs a maximum divisible by 4, since max / 4 is an integer division. The last case
  // restores full hp for the level-up check below.
  for (const Case& c : {Case{max / 4, max / 4, 0.25f}, Case{-30, 0, 0}, Case{max, max, 1}}) {
    game->Player->Status()->HP = c.hp;
    runtime.Step();
    EXPECT_EQ(text->text(), "HP " + std::to_string(c.shownHp) + " / " + std::to_string(max))
        << c.hp;
    EXPECT_FLOAT_EQ(fill->fillAmount(), c.fill) << c.hp;
  }

  // The character's HP stays at the old maximum while the record's maximum grows, so the text must
  // show two different numbers.
  ++record->level;  // a level-up mid-game raises the maximum the bar is measured against
  runtime.Step();
  EXPECT_EQ(text->text(), "HP " + std::to_string(max) + " / " + std::to_string(record->MaxHP()));

  pa::Object::Destroy(game->Player->gameObject());
  // Two frames leave time for the character to be removed and then for the gauge to notice.
  runtime.Step();
  runtime.Step();
  EXPECT_FALSE(frame->activeSelf());
}

}  // namespace
