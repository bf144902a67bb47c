// A Zonbi game on the content's own scene with N zombies chasing the player, who walks a loop
// through the first room striking all the while. Two budgets, measured in one run:
// - the client's game logic (zombies, navigation, hit areas and the rest of a frame) under 1 ms
//   per frame at 100 zombies on one core, and 200 at most 2.1 times 100;
// - a software-renderer frame of the scene at 450 x 800 with 100 zombies under 8 ms (and the
//   same at a phone page's 1170 x 2532 device pixels, the page's software path).
// The zombies and the player do not die here, so the crowd stays at N.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "content/battle/zonbi_run.h"
#include "engine/draw_list.h"
#include "engine/runtime.h"
#include "engine/sdl/font_locator.h"
#include "engine/sdl/frame_snapshot.h"
#include "engine/sdl/software_canvas.h"
#include "engine/sdl/text_renderer.h"
#include "game/battle/objects/player_object.h"
#include "game/battle/objects/zonbi_enemy.h"
#include "game/battle/rules/game_rule_manager.h"

namespace {

using namespace pa;

constexpr Vector2Int kPhone{450, 800};
constexpr int kStage = 5;

std::unique_ptr<content::battle::ZonbiRun> Crowd(int zombies, Vector2Int screen = kPhone) {
  RuntimeOptions options;
  options.headlessScreen = screen;
  auto run = std::make_unique<content::battle::ZonbiRun>(std::make_unique<Runtime>(options));
  run->Order("GameStateRPC", {std::int32_t{1}});
  run->Order("SetUpRPC", {std::int16_t{kStage}});
  // A wave brings at most ZONBI_MAX; more come as several waves, as four players' would.
  for (int left = zombies; left > 0; left -= GameRuleManager::ZONBI_MAX)
    run->Order("EnemyPopRPC",
               {static_cast<std::int16_t>(std::min(left, GameRuleManager::ZONBI_MAX))});
  for (ZonbiEnemy* z : Object::FindObjectsOfType<ZonbiEnemy>())
    z->Status()->HP = 1 << 30;
  PlayerObject* player = run->game->Player.get();
  player->Status()->HP = 1 << 30;
  player->SetAuto();
  return run;
}

// The player's walk: a loop through the first room at about 2 units a second.
void Walk(content::battle::ZonbiRun& run, int frame) {
  const float t = static_cast<float>(frame) / 30;
  run.game->Player->transform()->SetPosition(
      {3.5f * std::cos(t * 0.55f), -1 + 3.5f * std::sin(t * 0.55f), 0});
}

void BM_ZonbiLogic(benchmark::State& state) {
  auto run = Crowd(static_cast<int>(state.range(0)));
  int frame = 0;
  for (; frame < 30 * 8; ++frame) {  // the crowd comes through the gate to the player
    Walk(*run, frame);
    run->runtime->Step();
  }
  for (auto _ : state) {
    Walk(*run, frame++);
    run->runtime->Step();
  }
  state.counters["zombies"] = static_cast<double>(Object::FindObjectsOfType<ZonbiEnemy>().size());
}
BENCHMARK(BM_ZonbiLogic)->Arg(10)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_ZonbiSoftwareFrame(benchmark::State& state) {
  const Vector2Int screen{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  auto run = Crowd(100, screen);
  for (int frame = 0; frame < 30 * 8; ++frame) {
    Walk(*run, frame);
    run->runtime->Step();
  }
  std::string error;
  std::string font = sdl::FindJapaneseFont("", error);
  auto canvas = sdl::SoftwareCanvas::Make(
      screen, font.empty() ? nullptr : sdl::FontSet::Open(font, error), error);
  if (!canvas) {
    state.SkipWithError(error.c_str());
    return;
  }
  DrawList list;
  sdl::FrameSnapshot snapshot;
  for (auto _ : state) {
    list.Clear();
    BuildDrawList(list);
    snapshot.CopyFrom(list);
    canvas->Render(snapshot, error);
  }
  state.counters["sprites"] = static_cast<double>(list.sprites.size());
}
// 450 x 800, and a phone's page at 390 x 844 points times 3 device pixels a point.
BENCHMARK(BM_ZonbiSoftwareFrame)
    ->Args({kPhone.x, kPhone.y})
    ->Args({1170, 2532})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
