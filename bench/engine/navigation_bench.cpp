// Navigation of a crowd chasing one walking player over a map of three rooms joined by open
// gates, 14 x 36 units in cells of 0.5. The budget: the step at 100 agents costs at most 1.5
// times the step at 10, since the flow field is shared and the per-agent work is small.

#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/navigation/nav_system.h"
#include "engine/runtime.h"
#include "platform/engine.h"

namespace {

void Wall(pa::Rect r) {
  pa::GameObject* o = pa::GameObject::Create("Wall");
  o->transform()->SetPosition({r.center().x, r.center().y, 0});
  o->AddComponent<pa::NavMeshObstacle2D>()->SetSize(r.size());
}

// Three rooms stacked along y, parted by walls with a 2-unit gate in the middle.
void BuildMap() {
  auto* s = pa::GameObject::Create("Floor")->AddComponent<pa::NavMeshSurface2D>();
  s->SetArea({-7, -8, 14, 36});
  s->SetCellSize(0.5f);
  s->SetAgentRadius(0.2f);
  for (float y : {4.0f, 16.0f}) {
    Wall({-7, y - 0.3f, 6, 0.6f});
    Wall({1, y - 0.3f, 6, 0.6f});
  }
  Wall({-3.5f, -2, 1, 2});  // a crate to walk round in the first room
}

void BM_NavigationStep(benchmark::State& state) {
  pa::Runtime runtime;
  BuildMap();
  std::vector<pa::NavMeshAgent2D*> agents;
  for (int i = 0; i < state.range(0); ++i) {
    auto* a = pa::GameObject::Create("Zombie")->AddComponent<pa::NavMeshAgent2D>();
    a->Warp({-6 + static_cast<float>(i % 12), 24 - static_cast<float>(i / 12) * 0.8f});
    a->SetSpeed(0.8f);
    a->SetStoppingDistance(0.4f);
    agents.push_back(a);
  }
  pa::nav::NavSystem& nav = pa::nav::Navigation();
  const float dt = 1.0f / 30;
  float t = 0;
  for (auto _ : state) {
    // The player walks a loop through the first room at 2 units per second.
    t += dt;
    const pa::Vector2 player{4 * std::cos(t * 0.5f), -2 + 4 * std::sin(t * 0.5f)};
    for (auto* a : agents)
      a->SetDestination(player);
    nav.Step(dt);
  }
  state.counters["agents"] = static_cast<double>(state.range(0));
  state.counters["fields/frame"] = benchmark::Counter(static_cast<double>(nav.fieldBuilds()) /
                                                      static_cast<double>(state.iterations()));
}
BENCHMARK(BM_NavigationStep)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
