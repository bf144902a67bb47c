// The scene "zonbi" as the content builds it: rooms walled off until their keys are bought, a
// zombie that walks up to the player and hurts it, and the look of a crowd at phone size.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "content/art/art_catalogue.h"
#include "content/battle/zonbi_map.h"
#include "engine/draw_list.h"
#include "game/battle/objects/field_object.h"
#include "game/battle/objects/player_object.h"
#include "game/battle/objects/zonbi_enemy.h"
#include "phone_screen.h"
#include "support/picture.h"
#include "zonbi_run.h"

namespace pa::content::battle {
namespace {

class ZonbiScene : public ::testing::Test {
 protected:
  ZonbiRun run{StartPhoneScreen()};
  PlayerObject* Player() const { return run.game->Player.get(); }
  FieldObject* Key(std::int16_t id) const {
    for (FieldObject* f : Object::FindObjectsOfType<FieldObject>())
      if (f->KeyID == id) return f;
    return nullptr;
  }
  // A zombie standing at `at`, walking to the player.
  NavMeshAgent2D* Walker(Vector2 at) {
    GameObject* o = Object::Instantiate(Resources::LoadTemplate(GameRuleManager::ENEMY_MOULD));
    o->GetComponent<ZonbiEnemy>()->SetUp(1, false);
    auto* agent = o->GetComponent<NavMeshAgent2D>();
    agent->Warp(at);
    return agent;
  }
};

TEST_F(ZonbiScene, HoldsTheGameTheRulesAndAPlayerInTheFirstRoom) {
  ASSERT_TRUE(run.game);
  EXPECT_EQ(run.game->GameMode, GameManager::Mode::Zonbi);
  ASSERT_TRUE(run.rules) << "the master made the rules";
  ASSERT_TRUE(Player());
  EXPECT_LT(Player()->transform()->position().y, zonbi::kWallRows[0]);
  EXPECT_EQ(Object::FindObjectsOfType<FieldObject>().size(), std::size(zonbi::kFieldObjects));
  for (Vector2 p : zonbi::kZombieSpawns)
    EXPECT_TRUE(NavMeshSurface2D::IsWalkable(p)) << p.x << ", " << p.y;
  for (Vector2 p : zonbi::kPlayerSpawns)
    EXPECT_TRUE(NavMeshSurface2D::IsWalkable(p)) << p.x << ", " << p.y;
}

TEST_F(ZonbiScene, TheRoomsBeyondAClosedGateCannotBeReachedUntilItsKeyIsBought) {
  Player()->transform()->SetPosition({0, -3, 0});
  NavMeshAgent2D* second = Walker(zonbi::kZombieSpawns[3]);  // in the second room
  NavMeshAgent2D* third = Walker(zonbi::kZombieSpawns[4]);   // in the third
  run.runtime->StepFrames(10);
  EXPECT_FALSE(second->reachable());
  EXPECT_FALSE(third->reachable());
  EXPECT_EQ(second->velocity(), Vector2::zero());

  run.app->ZonbiData->point = 10000;
  Key(1)->Release();
  run.runtime->StepFrames(10);
  EXPECT_TRUE(second->reachable()) << "the first gate is open";
  EXPECT_FALSE(third->reachable());
  run.runtime->StepSeconds(14);
  EXPECT_LT(second->transform()->position().y, zonbi::kWallRows[0]) << "it came through";
  Key(2)->Release();
  run.runtime->StepFrames(10);
  EXPECT_TRUE(third->reachable());
}

TEST_F(ZonbiScene, ZombiesComeInOnlyWhereThePlayerCanBeReached) {
  run.app->ZonbiData->point = 10000;
  Key(1)->Release();  // one gate closed: zombies come in at the spawn points
  run.runtime->StepFrames(2);
  Random::InitState(3);
  run.Order("EnemyPopRPC", {std::int16_t{40}});
  int spread = 0;
  for (ZonbiEnemy* z : Object::FindObjectsOfType<ZonbiEnemy>()) {
    const float y = z->transform()->position().y;
    EXPECT_LT(y, zonbi::kWallRows[1]) << "never behind the closed last gate";
    spread += y > zonbi::kWallRows[0];
  }
  EXPECT_GT(spread, 0) << "the open second room gets its share";
}

TEST_F(ZonbiScene, AZombieWalksUpToThePlayerAndItsBlowsHurt) {
  Player()->transform()->SetPosition({0, -3, 0});
  const int full = Player()->Status()->HP;
  Walker({-3, 1});  // about 5 units off, at 0.8 a second
  run.runtime->StepSeconds(5);
  EXPECT_EQ(Player()->Status()->HP, full);
  run.runtime->StepSeconds(3);
  EXPECT_LT(Player()->Status()->HP, full);
}

// Twenty zombies closed in round the player: each drawn once, alive, on the phone's screen, none
// standing on another, and never a farther (higher) one drawn over a nearer.
TEST_F(ZonbiScene, ACrowdAtPhoneSize) {
  Random::InitState(1);  // the spawn points drawn
  run.Order("GameStateRPC", {std::int32_t{1}});
  for (int i = 0; i < 5; ++i) {
    run.Order("EnemyPopRPC", {std::int16_t{4}});
    run.runtime->StepSeconds(1);
  }
  run.runtime->StepSeconds(6);  // the last wave has closed in
  SavePicture(*run.runtime, "zonbi_crowd");

  DrawList list;
  BuildDrawList(list);
  ASSERT_EQ(list.cameras.size(), 1u);
  const CameraView& camera = list.cameras[0];
  const float halfHeight = camera.orthographicSize;
  const float halfWidth = halfHeight * camera.pixelRect.width / camera.pixelRect.height;
  const Sprite* zombie = Resources::LoadSprite(art::paths::kZombie).get();
  std::vector<const SpriteView*> drawn;
  for (const SpriteView& v : list.sprites)
    if (v.sprite == zombie) drawn.push_back(&v);
  ASSERT_EQ(drawn.size(), 20u) << "five waves of four";
  for (const SpriteView* v : drawn) {
    EXPECT_EQ(v->color.a, 1) << "a living zombie is drawn solid";
    EXPECT_LE(std::fabs(v->position.x - camera.position.x), halfWidth) << v->position.x;
    EXPECT_LE(std::fabs(v->position.y - camera.position.y), halfHeight) << v->position.y;
  }
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    for (std::size_t j = i + 1; j < drawn.size(); ++j) {
      const Vector3 a = drawn[i]->position, b = drawn[j]->position;
      EXPECT_GE(Vector2::Distance({a.x, a.y}, {b.x, b.y}), zonbi::kBodyRadius)
          << "two zombies on one spot at " << a.x << ", " << a.y;
      const SpriteView* nearer = a.y < b.y ? drawn[i] : drawn[j];
      const SpriteView* farther = a.y < b.y ? drawn[j] : drawn[i];
      EXPECT_GE(nearer->sortingOrder, farther->sortingOrder) << "a farther zombie drawn over";
    }
  }
}

// The status bar's captions read on a phone: big enough, and at least 4.5 : 1 against the bar
// behind them in the picture itself.
TEST_F(ZonbiScene, TheStatusCaptionsReadOnAPhone) {
  run.Order("GameStateRPC", {std::int32_t{1}});
  run.runtime->StepSeconds(0.5);
  const std::string path =
      (std::filesystem::path(::testing::TempDir()) / "zonbi_status.png").string();
  std::string error;
  ASSERT_TRUE(run.runtime->presenter().Screenshot(path, error)) << error;
  pa::testing::Picture picture;
  ASSERT_TRUE(pa::testing::ReadPng(path, picture)) << path;
  DrawList list;
  BuildDrawList(list);
  for (const char* caption : {"ライフ", "ステージ", "ポイント"}) {
    SCOPED_TRACE(caption);
    const UiView* shown = nullptr;
    for (const UiView& v : list.ui)
      if (v.kind == UiView::Kind::Text && v.text == caption) shown = &v;
    ASSERT_NE(shown, nullptr);
    EXPECT_GE(shown->fontPixels, 13) << "about 11 pixels is the least that reads on a phone";
    // The bar behind it: the picture's colour just beside the caption's box, on the bar.
    const Rect r = shown->screenRect;
    const Color behind = picture.At(r.center().x, r.yMin() - 1);
    EXPECT_GE(pa::testing::ContrastRatio(shown->color, behind), 4.5f)
        << "caption " << shown->color.r << "," << shown->color.g << "," << shown->color.b << " on "
        << behind.r << "," << behind.g << "," << behind.b;
  }
}

}  // namespace
}  // namespace pa::content::battle
