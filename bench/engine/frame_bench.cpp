// One engine frame with N active objects of three components each, doing trivial Updates.
// The budget: 1,000 objects under 100 us per frame on one core. The empty-world frame is the
// baseline to compare against in the same run.

#include <benchmark/benchmark.h>

#include "engine/runtime.h"
#include "platform/engine.h"

namespace {

struct Spin : pa::Component {
  int ticks = 0;
  void Update() override { ++ticks; }
};
struct Drift : pa::Component {
  float x = 0;
  void Update() override { x += pa::Time::deltaTime(); }
};
struct Idle : pa::Component {
  void LateUpdate() override { benchmark::DoNotOptimize(this); }
};

void BM_Frame(benchmark::State& state) {
  pa::Runtime runtime;
  for (int i = 0; i < state.range(0); ++i) {
    pa::GameObject* o = pa::GameObject::Create("o");
    o->AddComponent<Spin>();
    o->AddComponent<Drift>();
    o->AddComponent<Idle>();
  }
  runtime.Step();  // every Start runs here
  for (auto _ : state)
    runtime.Step();
  state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// The same with a thousand objects that are inactive: they should cost next to nothing.
void BM_FrameWithInactive(benchmark::State& state) {
  pa::Runtime runtime;
  pa::GameObject* parked = pa::GameObject::Create("parked");
  parked->SetActive(false);
  for (int i = 0; i < 1000; ++i) {
    pa::GameObject* o = pa::GameObject::Create("o", parked->transform());
    o->AddComponent<Spin>();
    o->AddComponent<Drift>();
    o->AddComponent<Idle>();
  }
  runtime.Step();
  for (auto _ : state)
    runtime.Step();
}
BENCHMARK(BM_FrameWithInactive)->Unit(benchmark::kMicrosecond);

// A thousand routines each waiting one frame.
struct Waiter : pa::Component {
  pa::Routine Loop() {
    while (true)
      co_await pa::NextFrame{};
  }
  void Start() override { StartRoutine(Loop()); }
};

void BM_FrameWithRoutines(benchmark::State& state) {
  pa::Runtime runtime;
  for (int i = 0; i < 1000; ++i)
    pa::GameObject::Create("w")->AddComponent<Waiter>();
  runtime.Step();
  for (auto _ : state)
    runtime.Step();
}
BENCHMARK(BM_FrameWithRoutines)->Unit(benchmark::kMicrosecond);

}  // namespace
