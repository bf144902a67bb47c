/*
 * Shows frames in an SDL window, paced against the performance counter, and saves pictures as PNG
 * for windowed and headless runs alike. Open must succeed before the presenter is used: it finds
 * the font, starts video, then makes the window and the renderer. From then on BeginFrame moves
 * the due time that WaitNextFrame sleeps towards, PollInput turns SDL events into calls on the
 * input sink, and Draw copies the draw list into a snapshot and renders that. Screenshot renders
 * the kept snapshot again on a separate software canvas instead of reading the window back. A
 * wrapper can ask a presenter for such pictures at intervals.
 */
#include "engine/sdl/sdl_presenter.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/headless_presenter.h"
#include "engine/sdl/event_mapper.h"
#include "engine/sdl/font_locator.h"
#include "engine/sdl/frame_renderer.h"
#include "engine/sdl/frame_snapshot.h"
#include "engine/sdl/software_canvas.h"
#ifdef __EMSCRIPTEN__
#include "engine/sdl/page_canvas.h"
#include "engine/sdl/web_text_input.h"
#endif

namespace pa::sdl {
namespace {

// Taken while the program's statics are set up, before main(): start-up is measured from here.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

long MsSinceStart() {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - kProcessStart)
                               .count());
}

// Holds the SDL objects as raw pointers that stay null until Open has made them, so the destructor
// can also clean up after an Open that stopped half way.
class SdlPresenter final : public Presenter {
 public:
  explicit SdlPresenter(SdlOptions options) : options_(std::move(options)) {}
  ~SdlPresenter() override;

  bool Open(std::string& error);

  // Gives the drawable's size in pixels, which UpdateSizes measured during Open; on a high-DPI
  // screen it can be larger than the requested window size.
  Vector2Int InitialScreenSize() const override { return pixels_; }
  double SecondsToNextFrame(int targetFrameRate) override;
  void WaitNextFrame(int targetFrameRate) override;
  double BeginFrame(int targetFrameRate) override;
  void PollInput(InputSink& input) override;
  bool WantsDraw() const override { return true; }
  void Draw(const DrawList& frame) override;
  bool Screenshot(const std::string& pngPath, std::string& error) override;
  void ShowTextInput(Rect entry) override;
  void HideTextInput() override;

 private:
  void UpdateSizes();

  SdlOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::shared_ptr<FontSet> fonts_;
  std::unique_ptr<FrameRenderer> frameRenderer_;
  std::unique_ptr<SoftwareCanvas> canvas_;  // screenshots, made on the first one
#ifdef __EMSCRIPTEN__
  std::unique_ptr<PageCanvas> page_;  // a page drawn in software: owns renderer_
#endif
  EventMapper events_;
  // The last frame drawn, kept after Draw returns so that Screenshot can render it again.
  FrameSnapshot snapshot_;
  Vector2Int pixels_;
  // Counter value at the last BeginFrame; 0 means no frame has begun, and BeginFrame then reports
  // one nominal period as elapsed.
  Uint64 lastFrame_ = 0;
  double due_ = 0;  // when the last frame was due, seconds on the performance counter
  bool videoStarted_ = false;
  bool firstFrameShown_ = false;
};

// Seconds on the performance counter. Its zero point is arbitrary, so only differences between two
// readings mean something.
double Now() {
  return static_cast<double>(SDL_GetPerformanceCounter()) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

// The order matters: the frame renderer goes before the SDL renderer it draws with, and both users
// of the shared fonts go before fonts_ is dropped, because faces must be closed before TTF_Quit.
SdlPresenter::~SdlPresenter() {
  canvas_.reset();
  frameRenderer_.reset();
#ifdef __EMSCRIPTEN__
  // The page canvas owns this renderer, so the pointer is cleared to keep it from being destroyed
  // a second time below.
  if (page_) renderer_ = nullptr;
  page_.reset();
#endif
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  fonts_.reset();
  if (TTF_WasInit()) TTF_Quit();
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Returns false with the reason in `error` at the first step that fails; what was made before it
// is left to the destructor. The font comes first, so a missing one is reported before a window
// appears.
bool SdlPresenter::Open(std::string& error) {
  std::string fontError;
  std::string fontPath = FindJapaneseFont(options_.font, fontError);
  if (fontPath.empty()) {
    error = fontError;
    return false;
  }
  fonts_ = FontSet::Open(fontPath, error);
  if (!fonts_) return false;
  spdlog::info("sdl: text in {} ({} ms after start)", fontPath, MsSinceStart());

  // The hints are set ahead of SDL_InitSubSystem and the window and renderer calls, since SDL
  // reads several of them while it creates those objects.
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  // One touch is one pointer: the synthetic mouse events are dropped anyway, and a mouse never
  // pretends to be a finger.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
#ifdef __linux__
  // Without a GPU (no DRM device), "accelerated" means a GL drawn on the CPU (Mesa's llvmpipe):
  // slower to start and some 60 MB bigger than SDL's own software renderer, for nothing.
  std::error_code ec;
  // The check is skipped when a render driver has been named in the hint, so an explicit choice is
  // not overridden by the missing device folder.
  if (!options_.softwareRenderer && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) &&
      !std::filesystem::exists("/dev/dri", ec)) {
    options_.softwareRenderer = true;
  }
#endif
  if (options_.softwareRenderer) {
    // The window's own surface goes straight to the X server, not through a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot start SDL video: ") + SDL_GetError();
    return false;
  }
  videoStarted_ = true;
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options_.size.x, options_.size.y,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    return false;
  }
  // SDL's own render-driver setting (SDL_RENDER_DRIVER) wins over our choice.
  Uint32 flags = options_.softwareRenderer ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
  // With no flags demanded, the driver named in the hint is not held to being accelerated or
  // software.
  if (SDL_GetHint(SDL_HINT_RENDER_DRIVER)) flags = 0;
  renderer_ = SDL_CreateRenderer(window_, -1, flags);
  // An accelerated renderer that cannot be made falls back to the software one; if software was
  // asked for already, a second try would be the same request.
  if (!renderer_ && !options_.softwareRenderer) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
#ifdef __EMSCRIPTEN__
  // Without WebGL (or when asked for software) a page draws at its device pixels, not SDL's
  // framebuffer of CSS pixels (page_canvas.h).
  SDL_RendererInfo made{};
  if (!renderer_ ||
      (SDL_GetRendererInfo(renderer_, &made) == 0 && (made.flags & SDL_RENDERER_SOFTWARE))) {
    // SDL's renderer for this window has to be gone before the page canvas sets up its own
    // drawing.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    page_ = PageCanvas::Make(window_, error);
    if (!page_) return false;
    renderer_ = page_->renderer();
  }
#endif
  if (!renderer_) {
    error = std::string("cannot make a renderer: ") + SDL_GetError();
    return false;
  }
  // Zeroed first, so if the query fails the name is null and the log line prints a question mark.
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  spdlog::info("sdl: window {}x{} drawn by {} ({} ms after start)", options_.size.x,
               options_.size.y, info.name ? info.name : "?", MsSinceStart());
#ifdef __EMSCRIPTEN__
  frameRenderer_ =
      std::make_unique<FrameRenderer>(renderer_, fonts_, page_ ? page_->surface() : nullptr);
#else
  frameRenderer_ = std::make_unique<FrameRenderer>(renderer_, fonts_);
#endif
  // Needs both renderer_ and frameRenderer_ in place, because on a page it may replace the two of
  // them.
  UpdateSizes();
#ifdef __EMSCRIPTEN__
  web::SetUpTextInput(events_);
#endif
  // SDL starts with text input on; it is on only while an entry has the focus, so that a
  // phone's keyboard covers nothing else.
  SDL_StopTextInput();
  return true;
}

// Measures the window in window units and the drawable in pixels and hands both to events_, which
// needs the pair to convert positions between them. Called from Open and again on size events.
void SdlPresenter::UpdateSizes() {
#ifdef __EMSCRIPTEN__
  // A true result means the page canvas has a new renderer and surface, so the frame renderer tied
  // to the old ones is rebuilt. False with an empty error is taken as no change, and false with a
  // message is logged.
  if (std::string error; page_ && page_->Follow(error)) {
    renderer_ = page_->renderer();
    frameRenderer_ = std::make_unique<FrameRenderer>(renderer_, fonts_, page_->surface());
  } else if (!error.empty()) {
    spdlog::error("sdl: the page's canvas keeps its size: {}", error);
  }
#endif
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &pw, &ph);
  pixels_ = {pw, ph};
  events_.SetSizes(ww, wh, pw, ph);
}

// Seconds per frame. A rate of zero or less counts as 1, which avoids dividing by zero: 50 gives
// 0.02, 0 gives 1.
double Period(int targetFrameRate) {
  return 1.0 / std::max(1, targetFrameRate);
}

// Negative when the next frame is already late; WaitNextFrame then returns without sleeping.
double SdlPresenter::SecondsToNextFrame(int targetFrameRate) {
  if (due_ == 0) return 0;  // the first frame runs at once
  return due_ + Period(targetFrameRate) - Now();
}

// Sleeps in whole milliseconds and measures again after each sleep, as SDL_Delay may return late.
// With 16.7 ms left it asks for 16; with 0.7 ms left the lower bound makes it 1, so the loop
// cannot spin on zero-length delays.
void SdlPresenter::WaitNextFrame(int targetFrameRate) {
  // Sleeping (not spinning) keeps a core free.
  for (double left = SecondsToNextFrame(targetFrameRate); left > 0;
       left = SecondsToNextFrame(targetFrameRate))
    SDL_Delay(static_cast<Uint32>(std::max(1.0, left * 1000.0 - 0.5)));
}

// Returns the real seconds since the previous call, not the nominal period, while due_ advances by
// whole periods so that small delays do not add up.
double SdlPresenter::BeginFrame(int targetFrameRate) {
  const double period = Period(targetFrameRate);
  const double now = Now();
  // At 50 frames a second with the last frame due at 100 ms, a call at 130 ms sets 120 and keeps
  // it, so the next frame comes at 140 and catches up. A call at 145 ms finds 120 below 125 and
  // restarts from 145.
  due_ = due_ == 0 ? now : due_ + period;
  // More than a frame behind starts afresh instead of racing.
  if (due_ < now - period) due_ = now;
  Uint64 counter = SDL_GetPerformanceCounter();
  double elapsed = lastFrame_ ? static_cast<double>(counter - lastFrame_) /
                                    static_cast<double>(SDL_GetPerformanceFrequency())
                              : period;
  lastFrame_ = counter;
  return elapsed;
}

// Drains SDL's whole queue. Size changes are handled here and the remaining events go to the
// mapper.
void SdlPresenter::PollInput(InputSink& input) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                      e.window.event == SDL_WINDOWEVENT_RESIZED)) {
      // One resize can arrive as both event kinds, so the sink is told only when the pixel size
      // differs from the one before.
      Vector2Int before = pixels_;
      UpdateSizes();
      if (!(before == pixels_)) input.ScreenSize(pixels_.x, pixels_.y);
      continue;
    }
    events_.Map(e, input);
  }
#ifdef __EMSCRIPTEN__
  web::TakeTextInput(input, events_);
#endif
}

// Takes the entry's rectangle through the mapper into window units, which SDL uses to place the
// input method's candidate list. Calling it again while input is active just moves the rectangle.
void SdlPresenter::ShowTextInput(Rect entry) {
  const Rect r = events_.ToWindow(entry);
  SDL_Rect area{static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
                static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height))};
  SDL_SetTextInputRect(&area);
  if (!SDL_IsTextInputActive()) SDL_StartTextInput();
#ifdef __EMSCRIPTEN__
  web::ShowTextInput(r);
#endif
}

void SdlPresenter::HideTextInput() {
  SDL_StopTextInput();
#ifdef __EMSCRIPTEN__
  web::HideTextInput();
#endif
  // Draw copies the composition into each snapshot, so half-typed text would stay on screen if it
  // were not emptied here.
  events_.SetComposition({});
}

// The composition comes from the event mapper and not from the draw list, so it is added after the
// copy and before rendering; a later Screenshot then shows it too.
void SdlPresenter::Draw(const DrawList& frame) {
  snapshot_.CopyFrom(frame);
  snapshot_.composition = events_.composition();
  frameRenderer_->Render(snapshot_);
  SDL_RenderPresent(renderer_);
#ifdef __EMSCRIPTEN__
  if (page_) page_->Present();
#endif
  if (!firstFrameShown_) {
    firstFrameShown_ = true;
    spdlog::info("sdl: first frame drawn {} ms after start", MsSinceStart());
  }
}

// Fails until Draw has filled the snapshot. The canvas is kept for later pictures, and its Render
// adapts it if the screen size has changed since.
bool SdlPresenter::Screenshot(const std::string& pngPath, std::string& error) {
  if (!snapshot_.valid) {
    error = "no frame has been drawn yet";
    return false;
  }
  if (!canvas_) {
    canvas_ = SoftwareCanvas::Make(snapshot_.screen, fonts_, error);
    if (!canvas_) return false;
  }
  if (!canvas_->Render(snapshot_, error)) return false;
  return canvas_->WritePng(pngPath, error);
}

// Forwards everything and, between frames, asks the inner presenter for a picture when one is
// due: the headless one then draws the world as it stands, the window one its last frame.
class PeriodicScreenshots final : public ForwardingPresenter {
 public:
  PeriodicScreenshots(std::unique_ptr<Presenter> inner, double seconds, std::string dir)
      : ForwardingPresenter(std::move(inner)), every_(seconds), dir_(std::move(dir)) {}

  // Takes the picture before the inner presenter begins its next frame, so the number in the name
  // is the count of frames begun so far. A failed picture is logged and the run goes on.
  double BeginFrame(int targetFrameRate) override {
    // The small allowance absorbs rounding in the summed clock: ten steps of 0.1 add up to just
    // under 1.0 and would otherwise miss a picture due at 1.0.
    if (frames_ > 0 && clock_ + 1e-9 >= nextPicture_) {
      // Counted from the present clock, so a long frame does not cause a burst of late pictures.
      // With 0.4 s frames and a 1 s interval, pictures fall at 0.4, 1.6 and 2.8.
      nextPicture_ = clock_ + every_;
      char name[32];
      std::snprintf(name, sizeof name, "frame_%06ld.png", frames_);
      std::string path = (std::filesystem::path(dir_) / name).string();
      std::string error;
      if (!inner().Screenshot(path, error)) {
        spdlog::error("sdl: picture {} not written: {}", path, error);
      }
    }
    double dt = inner().BeginFrame(targetFrameRate);
    clock_ += dt;
    ++frames_;
    return dt;
  }

 private:
  double every_;
  std::string dir_;
  double clock_ = 0;
  double nextPicture_ = 0;
  long frames_ = 0;
};

}  // namespace

// Registers a callback that keeps its font set, canvas and snapshot from one picture to the next.
// A font that fails to open leaves `fonts` null, so the next picture tries again.
void InstallHeadlessRenderer(std::string font) {
  struct State {
    std::string font;
    std::shared_ptr<FontSet> fonts;
    std::unique_ptr<SoftwareCanvas> canvas;
    FrameSnapshot snapshot;
  };
  // Shared ownership makes the lambda copyable although State holds a unique_ptr, and copies of
  // the callback use the same canvas.
  auto state = std::make_shared<State>();
  state->font = std::move(font);
  SetHeadlessRenderer([state](const DrawList& frame, const std::string& path, std::string& error) {
    if (!state->fonts) {
      std::string fontError;
      std::string file = FindJapaneseFont(state->font, fontError);
      if (file.empty()) {
        error = fontError;
        return false;
      }
      state->fonts = FontSet::Open(file, error);
      if (!state->fonts) return false;
    }
    if (!state->canvas) {
      state->canvas = SoftwareCanvas::Make(frame.screen, state->fonts, error);
      if (!state->canvas) return false;
    }
    state->snapshot.CopyFrom(frame);
    return state->canvas->Render(state->snapshot, error) && state->canvas->WritePng(path, error);
  });
}

// A null presenter or an interval of zero or less gives back `inner` as it came, without a
// wrapper.
std::unique_ptr<Presenter> WithPeriodicScreenshots(std::unique_ptr<Presenter> inner, double seconds,
                                                   std::string dir) {
  if (!inner || seconds <= 0) return inner;
  return std::make_unique<PeriodicScreenshots>(std::move(inner), seconds, std::move(dir));
}

// When Open fails, the half-built presenter is destroyed on return and the caller gets null with
// the reason in `error`.
std::unique_ptr<Presenter> MakeSdlPresenter(const SdlOptions& options, std::string& error) {
  auto presenter = std::make_unique<SdlPresenter>(options);
  if (!presenter->Open(error)) return nullptr;
  return presenter;
}

// Splits at the first 'x', so "450x800" reads 450 from the first three characters and 800 from the
// rest. `size` is written only on success.
bool ParseWindowSize(const std::string& text, Vector2Int& size, std::string& error) {
  size_t x = text.find('x');
  int w = 0, h = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto a = std::from_chars(begin, begin + (x == std::string::npos ? 0 : x), w);
  auto b = std::from_chars(begin + (x == std::string::npos ? 0 : x + 1), end, h);
  // Both end pointers must reach the end of their part, which rejects "450px800" and "450x800 ".
  // Without an 'x' the first test already fails, so begin + x is not evaluated.
  if (x == std::string::npos || a.ec != std::errc() || a.ptr != begin + x || b.ec != std::errc() ||
      b.ptr != end) {
    error = "the window size must be WxH in whole pixels, e.g. 720x1280, not \"" + text + "\"";
    return false;
  }
  if (w < kMinWindowSide || h < kMinWindowSide) {
    error = "the window must be at least " + std::to_string(kMinWindowSide) + " pixels on a side";
    return false;
  }
  if (w > kMaxWindowSide || h > kMaxWindowSide) {
    error = "SDL opens no window larger than " + std::to_string(kMaxWindowSide) + " x " +
            std::to_string(kMaxWindowSide) + " pixels";
    return false;
  }
  size = {w, h};
  return true;
}

// SDL hands over ownership of the string, so it is copied and then released with SDL_free. The
// path ends with a separator.
std::string PreferenceDataDir(std::string& error) {
  char* path = SDL_GetPrefPath("Lattice", "PandoraArena");
  if (!path) {
    error = std::string("no data folder: ") + SDL_GetError();
    return {};
  }
  std::string dir = path;
  SDL_free(path);
  return dir;
}

}  // namespace pa::sdl
