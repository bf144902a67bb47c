// Frame time of the start-up path: tap on the title, sign-up and log-in, version record,
// character creation, menu scene uncovered. The backend answers in the next frame from
// memory, so its own time is left out; the two 1-second covers are there as frames and are
// reported apart from the rest.

#include <benchmark/benchmark.h>

#include <chrono>

#include "content/scenes/register_scenes.h"
#include "engine/runtime.h"
#include "game/app/load_manager.h"
#include "game/app/screen_fade.h"
#include "platform/access/cloud_object_access.h"
#include "platform/cloud.h"
#include "platform/crypto.h"
#include "platform/engine.h"
#include "services/crypto/openssl_crypto.h"
#include "support/fake_cloud.h"
#include "support/memory_prefs.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Flow {
  double totalSeconds = 0;  // every frame from the tap to the menu uncovered
  int frames = 0;
  bool reachedMenu = false;
};

Flow PlayOnce() {
  FakeCloud cloud;
  pa::testing::MemoryPrefs prefs;
  pa::OpenSslCrypto crypto;
  pa::InstallServices({.prefs = &prefs, .crypto = &crypto, .cloud = &cloud});
  auto version = pa::CloudObject::WithoutData("version", "v1");
  pa::CloudObjectAccess::SetField(*version, "android", std::string(pa::Application::version()));
  cloud.classes["version"] = {version};

  Flow flow;
  {
    pa::Runtime runtime;
    runtime.AddPump([&cloud] { cloud.Pump(); });
    pa::content::RegisterScenes();
    runtime.LoadFirstScene("first");
    for (int i = 0; i < 10 && pa::Scenes::GetActiveScene().name() != "title"; ++i)
      runtime.Step();

    auto step = [&] {
      const auto start = Clock::now();
      runtime.Step();
      flow.totalSeconds += std::chrono::duration<double>(Clock::now() - start).count();
      ++flow.frames;
    };
    const pa::Vector2 centre{pa::Screen::width() / 2.0f, pa::Screen::height() / 2.0f};
    runtime.input().PointerDown(1, centre);
    step();
    runtime.input().PointerUp(1, centre);
    step();
    for (int i = 0; i < 300 && pa::Scenes::GetActiveScene().name() != "create"; ++i)
      step();
    for (int i = 0; i < 40; ++i)
      step();  // the creation scene uncovers
    pa::GameObject* field = pa::GameObject::Find("Canvas/NameField");
    if (!field) return flow;
    field->GetComponent<pa::InputField>()->onEndEdit.Invoke("Hero");
    auto* app = pa::Object::FindObjectOfType<LoadManager>();
    for (int i = 0; i < 600; ++i) {
      step();
      if (pa::Scenes::GetActiveScene().name() == "setting" && app && !app->loading &&
          app->fade->Coverage() == 0) {
        flow.reachedMenu = true;
        break;
      }
    }
    runtime.Clear();
  }
  pa::InstallServices({});
  return flow;
}

void BM_TapToMenuFrameTime(benchmark::State& state) {
  Flow last;
  for (auto _ : state) {
    last = PlayOnce();
    if (!last.reachedMenu) {
      state.SkipWithError("the menu scene was not reached");
      break;
    }
    state.SetIterationTime(last.totalSeconds);
  }
  state.counters["frames"] = last.frames;
  state.counters["ms_total"] = last.totalSeconds * 1000;
  state.counters["us_per_frame"] = last.frames ? last.totalSeconds * 1e6 / last.frames : 0;
}
BENCHMARK(BM_TapToMenuFrameTime)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
