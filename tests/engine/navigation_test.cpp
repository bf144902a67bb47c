// Navigation agents on a walled surface: ways around walls, a gate that opens, a goal that
// cannot be reached, a crowd that shares one field and does not stack.

#include <gtest/gtest.h>

#include "engine/navigation/nav_system.h"
#include "engine_fixture.h"

namespace pa::testing {
namespace {

class NavigationTest : public EngineTest {
 protected:
  // A 20 x 20 floor centred on the origin.
  void SetUp() override {
    EngineTest::SetUp();
    auto* s = GameObject::Create("Floor")->AddComponent<NavMeshSurface2D>();
    s->SetArea({-10, -10, 20, 20});
    s->SetCellSize(0.5f);
    s->SetAgentRadius(0.2f);
  }
  static GameObject* Wall(Rect r) {
    GameObject* o = GameObject::Create("Wall");
    o->transform()->SetPosition({r.center().x, r.center().y, 0});
    o->AddComponent<NavMeshObstacle2D>()->SetSize(r.size());
    return o;
  }
  static NavMeshAgent2D* Agent(Vector2 at, float speed = 2) {
    GameObject* o = GameObject::Create("Agent");
    auto* a = o->AddComponent<NavMeshAgent2D>();
    a->Warp(at);
    a->SetSpeed(speed);
    a->SetStoppingDistance(0.1f);
    return a;
  }
  static Vector2 At(const NavMeshAgent2D* a) {
    return static_cast<Vector2>(a->transform()->position());
  }
};

TEST_F(NavigationTest, WalksAroundAWallNeverThroughIt) {
  // A wall across the floor with a gap at its right end.
  const Rect wall{-10, -0.5f, 16, 1};
  Wall(wall);
  NavMeshAgent2D* a = Agent({-6, -6});
  a->SetDestination({-6, 6});
  bool crossed = false;
  for (int f = 0; f < 30 * 20 && Vector2::Distance(At(a), {-6, 6}) > 0.2f; ++f) {
    runtime.Step();
    crossed = crossed || wall.Contains(At(a));
  }
  EXPECT_FALSE(crossed);
  EXPECT_LT(Vector2::Distance(At(a), {-6, 6}), 0.2f);
  // Arrived: the agent stands and says so.
  runtime.StepFrames(3);
  EXPECT_EQ(a->velocity(), Vector2::zero());
}

TEST_F(NavigationTest, AGateThatOpensLetsTheAgentThrough) {
  // A room closed on three sides by walls and on the fourth by a gate.
  Wall({-10, 2, 20, 1});
  GameObject* gate = Wall({-1, -3, 2, 1});
  Wall({-10, -3, 9, 1});
  Wall({1, -3, 9, 1});
  NavMeshAgent2D* a = Agent({0, -7});
  a->SetDestination({0, 0});
  runtime.StepFrames(60);
  EXPECT_FALSE(a->reachable());
  EXPECT_EQ(a->velocity(), Vector2::zero());
  EXPECT_EQ(At(a), Vector2(0, -7));

  gate->SetActive(false);
  runtime.StepFrames(30 * 6);
  EXPECT_TRUE(a->reachable());
  EXPECT_LT(Vector2::Distance(At(a), {0, 0}), 0.2f);
}

TEST_F(NavigationTest, AGoalOnAWallIsTakenToTheNearestFloor) {
  const Rect block{2, -1, 2, 2};
  Wall(block);
  NavMeshAgent2D* a = Agent({-6, 0});
  a->SetDestination({3, 0});  // the middle of the block
  runtime.StepFrames(30 * 8);
  EXPECT_TRUE(a->reachable());
  EXPECT_EQ(a->velocity(), Vector2::zero());
  const Rect grown{block.x - 0.2f, block.y - 0.2f, block.width + 0.4f, block.height + 0.4f};
  EXPECT_FALSE(grown.Contains(At(a)));
  EXPECT_LT(Vector2::Distance(At(a), {3, 0}), 1.6f);
}

TEST_F(NavigationTest, ACrowdSharesOneFieldAndSpreadsAroundItsGoal) {
  std::vector<NavMeshAgent2D*> crowd;
  for (int i = 0; i < 30; ++i) {
    crowd.push_back(
        Agent({-8 + 0.5f * static_cast<float>(i % 6), -8 + 0.5f * static_cast<float>(i / 6)}));
    crowd.back()->SetDestination({5, 5});
  }
  const int before = nav::Navigation().fieldBuilds();
  runtime.StepFrames(30 * 15);
  EXPECT_EQ(nav::Navigation().fieldBuilds() - before, 1);
  float nearest = 1e9f;
  for (std::size_t i = 0; i < crowd.size(); ++i) {
    EXPECT_LT(Vector2::Distance(At(crowd[i]), {5, 5}), 4.0f) << i;
    for (std::size_t j = i + 1; j < crowd.size(); ++j)
      nearest = std::min(nearest, Vector2::Distance(At(crowd[i]), At(crowd[j])));
  }
  // Bodies of radius 0.2 may press together a little, never onto one point.
  EXPECT_GT(nearest, 0.25f);
}

TEST_F(NavigationTest, StoppedAgentsStayAndTakeNoPartInTheCrowd) {
  NavMeshAgent2D* walker = Agent({-5, 0});
  NavMeshAgent2D* stopped = Agent({0, 0});
  stopped->SetDestination({5, 5});
  stopped->Stop();
  walker->SetDestination({0, 0});
  runtime.StepFrames(30 * 5);
  EXPECT_EQ(At(stopped), Vector2(0, 0));
  EXPECT_EQ(stopped->velocity(), Vector2::zero());
  EXPECT_LT(Vector2::Distance(At(walker), {0, 0}), 0.2f);
}

TEST(NavigationOpenPlane, WithoutASurfaceAgentsWalkStraight) {
  Runtime runtime;
  auto* a = GameObject::Create("Agent")->AddComponent<NavMeshAgent2D>();
  a->SetSpeed(1);
  a->SetDestination({3, 4});
  runtime.StepFrames(30);
  const Vector2 p = static_cast<Vector2>(a->transform()->position());
  EXPECT_NEAR(p.magnitude(), 1.0f, 0.05f);
  EXPECT_NEAR(p.y / p.x, 4.0f / 3.0f, 0.01f);
  EXPECT_NEAR(a->velocity().magnitude(), 1.0f, 0.05f);
}

TEST(FlowFieldTest, StepsCostFiveStraightAndSevenDiagonalAndNeverCutACorner) {
  // 4 x 4 cells of size 1; the cell (1, 1) is a wall.
  nav::NavGrid grid({0, 0, 4, 4}, 1, 0, {{1.2f, 1.2f, 0.6f, 0.6f}});
  nav::FlowField field;
  field.Build(grid, {0.5f, 0.5f});
  auto cell = [](int i, int j) { return j * 4 + i; };
  EXPECT_EQ(field.DistanceAt(cell(0, 0)), 0u);
  EXPECT_EQ(field.DistanceAt(cell(1, 1)), nav::FlowField::kUnreachable);
  EXPECT_EQ(field.DistanceAt(cell(3, 0)), 15u);
  // (2, 2) lies diagonally behind the wall: four straight steps round it, none past a corner.
  EXPECT_EQ(field.DistanceAt(cell(2, 2)), 4 * 5u);
  EXPECT_EQ(field.DistanceAt(cell(3, 3)), 4 * 5u + 7u);
}

}  // namespace
}  // namespace pa::testing
