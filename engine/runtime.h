#pragma once

// The engine runtime: owns the world and runs the frame loop. apps/ makes one per run; tests
// make one per case (only one exists at a time).

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/presenter.h"

namespace pa {

struct RuntimeOptions {
  // Where the log file goes and what Application::persistentDataPath() answers.
  std::string dataDir;
  // Log to a file "arena.log" in dataDir as well as to standard error.
  bool logToFile = false;
  // Used when no presenter is given: the headless one with this screen size.
  Vector2Int headlessScreen{900, 1600};
  // The wall clock that bounds how long one Tick may catch up; tests give their own.
  std::function<std::chrono::steady_clock::time_point()> wallClock;
};

class Runtime {
 public:
  // Without a presenter the headless one is used.
  explicit Runtime(RuntimeOptions options = {}, std::unique_ptr<Presenter> presenter = nullptr);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime* Current();

  Presenter& presenter();
  // Queues input for step 1 of the next frame.
  InputSink& input();
  // Runs `action` in step 1 of the next frame, after the input queued before it.
  void QueueAction(std::function<void()> action);

  // A function run in step 2 of every frame; services deliver their callbacks there.
  // Returns a token for RemovePump.
  int AddPump(std::function<void()> pump);
  void RemovePump(int token);

  // Where Application::OpenURL goes; without one the address is only logged.
  void SetUrlOpener(std::function<bool(std::string_view)> opener);

  // Builds the scene at once (before the first frame), as the first scene of a run.
  bool LoadFirstScene(std::string_view name);

  // One frame, steps 1 to 9. Never waits: pacing is the loop's around it, so the same step
  // serves the native loop and a host that calls it from its own frame callback.
  void Step();

  // The native loop: each frame is WaitNextFrame, then Step (PacedStep). WaitNextFrame returns
  // once the next frame is due (at once in headless runs on the virtual clock).
  void WaitNextFrame();
  void PacedStep();
  void StepFrames(int frames);
  // Frames until `seconds` of game time have passed (at least one).
  void StepSeconds(double seconds);
  // Frames until Application::Quit; returns the process exit code.
  int Run();

  // A host that owns the frame clock (the browser's animation frame) calls this once per
  // callback. It runs the frames due by now, never waiting: none when the callback comes early
  // (a 60 Hz callback runs a 30 Hz game every other time), more than one to catch up after a
  // slow callback, but only for about one frame's time: a page slower than the game's rate then
  // runs one frame per callback, and the browser draws it and hands over touches between them.
  // Returns false once the game has asked to quit.
  bool Tick();
  // A callback this close before a frame is due runs it: callbacks jitter by a millisecond or
  // two, and waiting for the next one would halve the frame rate.
  static constexpr double kTickSlack = 0.004;
  // At most this many frames per Tick (a quarter of a second at 30 frames a second, where the
  // realtime pacing gives lost time up); a presenter that is always due runs this many.
  static constexpr int kMaxFramesPerTick = 8;

  bool quitRequested() const;

  // Destroys every object and scene (OnDisable and OnDestroy run), keeping registrations.
  void Clear();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Called by the SDL2 engineer's code and tests: a headless presenter with a fixed screen.
std::unique_ptr<Presenter> MakeHeadlessPresenter(Vector2Int screen);

// Same as Runtime::Current()->AddPump(...), for apps/ wiring.
int AddServicePump(std::function<void()> pump);

}  // namespace pa
