// The frame loop and the runtime's lifetime.

#include "engine/runtime.h"

#include <filesystem>
#include <optional>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "engine/world.h"

namespace pa {

bool LoadSceneNow(const std::string& name, LoadSceneMode mode);

using A = ComponentAccess;

namespace {
// Both pointers are set in the Runtime constructor and reset at the end of its destructor. g_world
// points into the runtime's Impl, so it must not outlive it.
World* g_world = nullptr;
Runtime* g_runtime = nullptr;

// One record serves every kind of event: each InputQueue method fills only the fields its kind
// needs, and ApplyInput reads only those.
struct InputEvent {
  enum class Kind { Down, Move, Up, Focus, Pause, Quit, Text, Backspace, Submit, Screen, Action };
  Kind kind = Kind::Quit;
  int id = 0;
  Vector2 position;
  bool flag = false;
  std::string text;
  Vector2Int size;
  std::function<void()> action;
};

class InputQueue : public InputSink {
 public:
  void PointerDown(int id, Vector2 p) override {
    // The comma finishes the left assignment first, so Last() is the event that Push has just
    // appended.
    Push(InputEvent::Kind::Down).id = id, Last().position = p;
  }
  void PointerMove(int id, Vector2 p) override {
    Push(InputEvent::Kind::Move).id = id, Last().position = p;
  }
  void PointerUp(int id, Vector2 p) override {
    Push(InputEvent::Kind::Up).id = id, Last().position = p;
  }
  void Focus(bool f) override { Push(InputEvent::Kind::Focus).flag = f; }
  void Pause(bool p) override { Push(InputEvent::Kind::Pause).flag = p; }
  void Quit() override { Push(InputEvent::Kind::Quit); }
  void TextInput(const std::string& utf8) override { Push(InputEvent::Kind::Text).text = utf8; }
  void TextBackspace() override { Push(InputEvent::Kind::Backspace); }
  void TextSubmit() override { Push(InputEvent::Kind::Submit); }
  void ScreenSize(int w, int h) override { Push(InputEvent::Kind::Screen).size = {w, h}; }
  void Action(std::function<void()> f) { Push(InputEvent::Kind::Action).action = std::move(f); }
  std::vector<InputEvent> events;

 private:
  InputEvent& Push(InputEvent::Kind k) {
    events.emplace_back();
    events.back().kind = k;
    return events.back();
  }
  InputEvent& Last() { return events.back(); }
};

template <class F>
void ForEachAwakeActive(F&& f) {
  World& w = TheWorld();
  // The count is taken once, so components that a callback adds are not visited. Indexing survives
  // growth of the list, but nothing may shorten it during the loop.
  const std::size_t n = w.components.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = w.components[i];
    if (!c || !A::FrameCallbacks(*c) || !A::Awoken(*c) || A::Destroying(*c) ||
        !c->gameObject()->activeInHierarchy())
      continue;
    Guarded("application callback", c, [&] { f(c); });
  }
}
}  // namespace

World& TheWorld() {
  assert(g_world && "no pa::Runtime exists");
  return *g_world;
}
World* TheWorldOrNull() {
  return g_world;
}

// Members are destroyed in reverse order, so the presenter and the queued input go before the
// world.
struct Runtime::Impl {
  World world;
  std::unique_ptr<Presenter> presenter;
  InputQueue input;
  DrawList drawList;
  std::optional<Rect> textInput;  // where the presenter was last told the focused entry is
  std::function<std::chrono::steady_clock::time_point()> wallClock;
};

namespace {
// The platform's text input follows the focused entry: shown where it is, moved with it,
// hidden when the focus goes.
void FollowTextInput(World& w, Presenter& presenter, std::optional<Rect>& shown) {
  std::optional<Rect> entry;
  if (InputField* f = w.focusedField.get(); f && f->gameObject()->activeInHierarchy()) {
    LayoutCanvases();  // headless frames draw nothing, so nothing laid the canvas out yet
    if (auto* rt = dynamic_cast<RectTransform*>(f->transform())) entry = rt->screenRect();
  }
  // An empty optional means no active focused entry. Comparing with what was last told keeps
  // ShowTextInput and HideTextInput to real changes, though this runs at the end of each frame.
  if (entry == shown) return;
  shown = entry;
  if (entry)
    presenter.ShowTextInput(*entry);
  else
    presenter.HideTextInput();
}
}  // namespace

Runtime::Runtime(RuntimeOptions options, std::unique_ptr<Presenter> presenter)
    : impl_(std::make_unique<Impl>()) {
  assert(!g_runtime && "only one pa::Runtime at a time");
  g_runtime = this;
  g_world = &impl_->world;
  World& w = impl_->world;
  w.dataDir = options.dataDir;
  impl_->wallClock = options.wallClock ? std::move(options.wallClock)
                                       : [] { return std::chrono::steady_clock::now(); };
  if (options.logToFile && !options.dataDir.empty()) {
    // The new logger becomes the default only as the last step, so when the directory or the file
    // cannot be made, the previous default logger stays in place and reports it, and startup goes
    // on.
    try {
      std::filesystem::create_directories(options.dataDir);
      auto stderrSink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
      auto fileSink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(
          (std::filesystem::path(options.dataDir) / "arena.log").string());
      auto logger =
          std::make_shared<spdlog::logger>("arena", spdlog::sinks_init_list{stderrSink, fileSink});
      logger->flush_on(spdlog::level::warn);
      spdlog::set_default_logger(logger);
    } catch (const std::exception& e) {
      spdlog::warn("engine: no log file in {}: {}", options.dataDir, e.what());
    }
  }
  impl_->presenter =
      presenter ? std::move(presenter) : MakeHeadlessPresenter(options.headlessScreen);
  w.screen = impl_->presenter->InitialScreenSize();
  // This record must come first in the list: Clear walks the scenes backwards, so what lives here
  // is destroyed last.
  SceneRecord persistent;
  persistent.id = w.nextSceneId++;
  persistent.name = "DontDestroyOnLoad";
  persistent.persistent = true;
  w.scenes.push_back(persistent);
  SceneRecord untitled;
  untitled.id = w.nextSceneId++;
  untitled.name = "Untitled";
  w.scenes.push_back(untitled);
  w.activeScene = untitled.id;
}

Runtime::~Runtime() {
  // Clear runs while g_world is still set, because code that runs during destruction may call
  // TheWorld(), which asserts on a null pointer.
  Clear();
  g_world = nullptr;
  g_runtime = nullptr;
}

Runtime* Runtime::Current() {
  return g_runtime;
}
Presenter& Runtime::presenter() {
  return *impl_->presenter;
}
InputSink& Runtime::input() {
  return impl_->input;
}
void Runtime::QueueAction(std::function<void()> action) {
  impl_->input.Action(std::move(action));
}

int Runtime::AddPump(std::function<void()> pump) {
  World& w = impl_->world;
  w.pumps.emplace_back(w.nextPumpToken, std::make_shared<std::function<void()>>(std::move(pump)));
  return w.nextPumpToken++;
}

// The slot is emptied rather than erased, so a pump may remove itself or another while Step walks
// the list by index. Step erases the empty slots after its loop. An unknown token changes nothing.
void Runtime::RemovePump(int token) {
  auto& pumps = impl_->world.pumps;
  for (auto& p : pumps)
    if (p.first == token) p.second = nullptr;
}

int AddServicePump(std::function<void()> pump) {
  assert(g_runtime && "no pa::Runtime exists");
  return g_runtime->AddPump(std::move(pump));
}

void Runtime::SetUrlOpener(std::function<bool(std::string_view)> opener) {
  impl_->world.urlOpener = std::move(opener);
}

bool Runtime::LoadFirstScene(std::string_view name) {
  const bool ok = LoadSceneNow(std::string(name), LoadSceneMode::Single);
  LayoutCanvases();
  return ok;
}

bool Runtime::quitRequested() const {
  return impl_->world.quit;
}

static void ApplyInput(World& w, std::vector<InputEvent>& events) {
  // The list is taken out before it is applied, so whatever a handler or action queues lands in
  // the emptied queue and waits for the next frame instead of extending this loop.
  auto list = std::move(events);
  events.clear();
  for (auto& e : list) {
    switch (e.kind) {
      case InputEvent::Kind::Down:
        PointerDown(e.id, e.position);
        break;
      case InputEvent::Kind::Move:
        PointerMove(e.id, e.position);
        break;
      case InputEvent::Kind::Up:
        PointerUp(e.id, e.position);
        break;
      case InputEvent::Kind::Focus:
        w.focused = e.flag;
        ForEachAwakeActive([&](Component* c) { c->OnApplicationFocus(e.flag); });
        break;
      case InputEvent::Kind::Pause:
        ForEachAwakeActive([&](Component* c) { c->OnApplicationPause(e.flag); });
        break;
      case InputEvent::Kind::Quit:
        Application::Quit();
        break;
      case InputEvent::Kind::Text:
        // The focused field is looked up for each event, so text goes to whichever field has the
        // focus once the earlier events of the same list are applied. Without one the text is
        // dropped.
        if (InputField* f = w.focusedField.get()) f->AppendText(e.text);
        break;
      case InputEvent::Kind::Backspace:
        if (InputField* f = w.focusedField.get()) f->Backspace();
        break;
      case InputEvent::Kind::Submit:
        if (InputField* f = w.focusedField.get()) f->EndEdit();
        break;
      case InputEvent::Kind::Action:
        if (e.action) e.action();
        break;
      case InputEvent::Kind::Screen:
        // A size with a zero or negative side is ignored and the old one kept.
        if (e.size.x > 0 && e.size.y > 0) w.screen = e.size;
        LayoutCanvases();
        break;
    }
  }
}

void Runtime::Step() {
  World& w = impl_->world;
  const double real = impl_->presenter->BeginFrame(w.targetFrameRate);
  // A long stall (a debugger, a dragged window) must not fling the game forward.
  const double dt = std::min(real, 1.0 / 3.0);
  // The first frame leaves both clocks where they are, though its deltas are set below. Game time
  // takes the capped step and realtime the full one: after a 2 s stall at timeScale 0.5, time
  // grows by about 0.167 and realtime by 2.
  if (w.frameCount > 0) {
    w.time += dt * w.timeScale;
    w.realtime += real;
  }
  w.unscaledDeltaTime = dt;
  w.deltaTime = dt * w.timeScale;
  ++w.frameCount;

  // 1. input
  w.pointerPressedThisFrame = false;
  w.pointerReleasedThisFrame = false;
  // Events queued since the last frame are already in the list, so they are applied ahead of those
  // polled here.
  impl_->presenter->PollInput(impl_->input);
  LayoutCanvases();
  ApplyInput(w, impl_->input.events);

  // 2. service pumps
  for (std::size_t i = 0; i < w.pumps.size(); ++i) {
    // The local shared_ptr keeps the function alive if the pump removes itself while running. The
    // size is read again on each pass, so a pump added by a pump runs in this same frame.
    std::shared_ptr<std::function<void()>> pump = w.pumps[i].second;
    if (!pump || !*pump) continue;
    Guarded("a service pump", nullptr, [&] { (*pump)(); });
  }
  std::erase_if(w.pumps, [](const auto& p) { return !p.second; });

  // 3. Start; components made by a Start start in this same pass.
  for (std::size_t i = 0; i < w.pendingStart.size(); ++i) {
    Component* c = w.pendingStart[i];
    if (!c) continue;
    // Cleared before the checks, so a component that is skipped here no longer counts as queued
    // and can be queued again later.
    A::StartQueued(*c) = false;
    if (A::Started(*c) || !Runnable(c)) continue;  // queued again when enabled
    // Set before Start is called, so a component that comes up again while its Start runs is not
    // started twice.
    A::Started(*c) = true;
    RefreshRunFlag(c);
    Guarded("Start", c, [c] { c->Start(); });
  }
  w.pendingStart.clear();

  // 4. Update; what is created now waits for the next frame.
  const std::size_t n = w.behaviours.size();
  for (std::size_t i = 0; i < n; ++i) {
    // runFlags runs parallel to behaviours, index for index. The flag is read at each turn, so one
    // cleared by an earlier Update takes effect in this same pass.
    if (!w.runFlags[i]) continue;
    Component* c = w.behaviours[i];
    Guarded("Update", c, [c] { c->Update(); });
  }

  // 5. routines, then navigation agents walk
  ResumeRoutines();
  // Walking here lets agents follow destinations set in this frame's Update, and lets LateUpdate
  // see where they ended up. The step is scaled time, so at timeScale 0 their own strides have no
  // length.
  w.navigation.Step(static_cast<float>(w.deltaTime));

  // 6. animators
  for (std::size_t i = 0; i < w.animators.size(); ++i) {
    Animator* a = w.animators[i];
    if (a->isActiveAndEnabled() && !A::Destroying(*a))
      A::Advance(*a, static_cast<float>(w.deltaTime));
  }

  // 7. LateUpdate
  const std::size_t m = w.behaviours.size();
  // The count is taken afresh after Update, so entries added since then are reached too, provided
  // their run flag is set.
  for (std::size_t i = 0; i < m; ++i) {
    if (!w.runFlags[i]) continue;
    Component* c = w.behaviours[i];
    Guarded("LateUpdate", c, [c] { c->LateUpdate(); });
  }

  // 8. draw
  if (impl_->presenter->WantsDraw()) {
    LayoutCanvases();
    BuildDrawList(impl_->drawList);
    impl_->presenter->Draw(impl_->drawList);
  }

  // 9. end of frame
  ProcessDestroyQueue();
  ProcessSceneOps();
  // Within a frame the lists are compacted only here, once the passes that walk them by index are
  // over.
  CompactLists();
  // Once this frame's entries are where they stay (or gone), the platform's text input follows.
  FollowTextInput(w, *impl_->presenter, impl_->textInput);
}

void Runtime::WaitNextFrame() {
  impl_->presenter->WaitNextFrame(impl_->world.targetFrameRate);
}

void Runtime::PacedStep() {
  WaitNextFrame();
  Step();
}

void Runtime::StepFrames(int frames) {
  for (int i = 0; i < frames && !impl_->world.quit; ++i)
    PacedStep();
}

void Runtime::StepSeconds(double seconds) {
  // The target is in game time, so timeScale stretches or shortens the real wait, and at timeScale
  // 0 only a quit ends the loop. At least one frame runs, even for zero seconds. The 1e-6 absorbs
  // rounding: fifteen steps of 1/30 may add up to slightly under 0.5, which would otherwise cost a
  // sixteenth frame.
  const double end = impl_->world.time + seconds;
  do {
    PacedStep();
  } while (impl_->world.time + 1e-6 < end && !impl_->world.quit);
}

int Runtime::Run() {
  while (!impl_->world.quit)
    PacedStep();
  return 0;
}

bool Runtime::Tick() {
  World& w = impl_->world;
  const auto started = impl_->wallClock();
  for (int i = 0; i < kMaxFramesPerTick && !w.quit; ++i) {
    // A frame due within kTickSlack runs now instead of waiting for the host's next callback.
    if (impl_->presenter->SecondsToNextFrame(w.targetFrameRate) > kTickSlack) break;
    Step();
    const std::chrono::duration<double> spent = impl_->wallClock() - started;
    // Catching up stops once this tick has used a whole period of wall time. At 60 frames a
    // second, about 16.7 ms, frames costing 10 ms each allow a second one but not a third, so the
    // host gets control back.
    if (spent.count() >= 1.0 / std::max(1, w.targetFrameRate)) break;
  }
  return !w.quit;
}

// Pending scene operations and queued destructions are dropped rather than carried out, since
// every root object is destroyed below anyway.
void Runtime::Clear() {
  World& w = impl_->world;
  DestroyAllRoutines();
  w.sceneOps.clear();
  w.destroyQueue.clear();
  // Surviving objects go last, as they would at the end of a run.
  for (auto it = w.scenes.rbegin(); it != w.scenes.rend(); ++it) {
    // Taking the last root until none is left also catches roots added to this scene during the
    // destruction. The loop relies on DestroyObjectNow taking the object out of roots.
    while (!it->roots.empty())
      DestroyObjectNow(it->roots.back());
  }
  // Run a second time for routines started while the objects were being destroyed.
  DestroyAllRoutines();
  w.pendingStart.clear();
  CompactLists();
  ResetPointers();
}

}  // namespace pa
