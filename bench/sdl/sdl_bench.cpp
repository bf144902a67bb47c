// Budgets of the presenter and the art kit, measured in one run so they can be compared:
// a frame of 200 sprites and 50 texts with the software renderer (and with an accelerated one
// when a display offers it), and drawing the whole art catalogue at start-up.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include "content/art/art_catalogue.h"
#include "content/art/register_art.h"
#include "content/data/item_tables.h"
#include "engine/sdl/font_locator.h"
#include "engine/sdl/frame_renderer.h"
#include "engine/sdl/software_canvas.h"
#include "engine/sdl/text_renderer.h"

namespace {

using namespace pa;

art::ArtRequest CatalogueRequest() {
  auto tables = content::LoadBuiltInItemTables();
  std::vector<int> bosses;
  for (const auto& drop : tables.tables.eventDrops)
    bosses.push_back(drop.enemyID);
  return art::RequestFromItemRows(tables.tables.items, bosses);
}

void BM_DrawArtCatalogue(benchmark::State& state) {
  art::ArtRequest request = CatalogueRequest();
  size_t sheets = 0;
  for (auto _ : state) {
    auto drawn = art::DrawArt(request, static_cast<int>(state.range(0)));
    sheets = drawn.size();
    benchmark::DoNotOptimize(drawn.data());
  }
  state.counters["sheets"] = static_cast<double>(sheets);
}
BENCHMARK(BM_DrawArtCatalogue)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

std::shared_ptr<sdl::FontSet> Fonts() {
  static std::shared_ptr<sdl::FontSet> fonts = [] {
    std::string error;
    std::string path = sdl::FindJapaneseFont("", error);
    return path.empty() ? nullptr : sdl::FontSet::Open(path, error);
  }();
  return fonts;
}

// 200 sprites of the art kit over a 16-unit-high view and 50 short texts, as a busy game
// scene: characters' parts, enemies, icons, effects.
struct Scene {
  std::vector<art::ArtSheet> art;
  std::vector<SpriteRef> sprites;
  std::vector<std::string> texts;
  DrawList list;

  Scene(Vector2Int screen, bool turned, bool outlined = false) {
    art::ArtRequest request;
    request.equipNumbers = {1, 2, 3};
    request.icons = {"sword_1_wood", "axe_3_blood", "bow_4_wind"};
    request.weapons = {"spear_2_steel", "staff_5_dark"};
    art = art::DrawArt(request, 4);
    for (const auto& sheet : art) {
      for (const auto& a : sheet.sprites)
        sprites.push_back(art::MakeArtSprite(a));
    }
    list.screen = screen;
    CameraView camera;
    camera.orthographicSize = 8;
    camera.pixelRect = {0, 0, static_cast<float>(screen.x), static_cast<float>(screen.y)};
    list.cameras.push_back(camera);
    for (int i = 0; i < 200; ++i) {
      SpriteView v;
      v.sprite = sprites[(i * 7) % sprites.size()].get();
      v.position = {-4.0f + (i % 20) * 0.42f, -7.0f + (i / 20) * 1.5f, 0};
      v.scale = {i % 2 ? -1.0f : 1.0f, 1, 1};
      if (turned && i % 5 == 0) v.rotation = {0, 0, 0.2588f, 0.9659f};  // 30 degrees
      list.sprites.push_back(v);
    }
    for (int i = 0; i < 50; ++i)
      texts.push_back("Lv." + std::to_string(i) + " 勇者ゾンビ " + std::to_string(i * 37));
    for (int i = 0; i < 50; ++i) {
      UiView t;
      t.kind = UiView::Kind::Text;
      t.text = texts[i];
      t.fontPixels = screen.y / 50.0f;
      if (outlined) {
        t.outlineColor = {0.08f, 0.05f, 0.04f, 0.9f};
        t.outlinePixels = screen.x / 450.0f;
      }
      t.screenRect = {static_cast<float>((i % 2) * screen.x / 2),
                      static_cast<float>(i / 2 * screen.y / 25), screen.x / 2.0f, screen.y / 25.0f};
      list.ui.push_back(t);
    }
  }
};

void BM_SoftwareFrame(benchmark::State& state) {
  Vector2Int screen{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  Scene scene(screen, state.range(2) != 0, state.range(3) != 0);
  std::string error;
  auto canvas = sdl::SoftwareCanvas::Make(screen, Fonts(), error);
  if (!canvas) {
    state.SkipWithError(error.c_str());
    return;
  }
  sdl::FrameSnapshot snapshot;
  for (auto _ : state) {
    snapshot.CopyFrom(scene.list);
    canvas->Render(snapshot, error);
  }
  state.counters["glyphs"] = static_cast<double>(canvas->renderer().text().glyphsRasterised());
}
// Third argument: whether one sprite in five is turned (SDL's software renderer turns them
// the slow way, every frame); fourth: whether every text is outlined, as the name plates and
// damage numbers are.
BENCHMARK(BM_SoftwareFrame)
    ->Args({450, 800, 0, 0})
    ->Args({450, 800, 1, 0})
    ->Args({450, 800, 0, 1})
    ->Args({900, 1600, 0, 0})
    ->Args({900, 1600, 1, 0})
    ->Unit(benchmark::kMillisecond);

// CPU time per frame with the window's accelerated renderer, when there is a display and one.
void BM_AcceleratedFrame(benchmark::State& state) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("no display");
    return;
  }
  SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 450, 800, SDL_WINDOW_HIDDEN);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (!renderer) {
    state.SkipWithError("no accelerated renderer");
  } else {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    state.SetLabel(info.name ? info.name : "?");
    Scene scene({450, 800}, true);
    sdl::FrameRenderer frames(renderer, Fonts());
    sdl::FrameSnapshot snapshot;
    for (auto _ : state) {
      snapshot.CopyFrom(scene.list);
      frames.Render(snapshot);
      SDL_RenderFlush(renderer);
    }
  }
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_AcceleratedFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
