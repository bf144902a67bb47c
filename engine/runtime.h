#pragma once

// The engine runtime: owns the world and runs the frame loop. apps/ makes one per run; tests
// make one per case (only one exists at a time).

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
  void SetUrlOpener(std::function<void(std::string_view)> opener);

  // Builds the scene at once (before the first frame), as the first scene of a run.
  bool LoadFirstScene(std::string_view name);

  // One frame, steps 1 to 9.
  void Step();
  void StepFrames(int frames);
  // Frames until `seconds` of game time have passed (at least one).
  void StepSeconds(double seconds);
  // Frames until Application::Quit; returns the process exit code.
  int Run();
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
