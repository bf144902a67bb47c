// Start to first frame. In-process: a runtime, the demo content and its first frame. As a
// process: `arena --headless` running a one-frame script, which bounds the start from above
// (it includes exec, the log file, the preference store and the exit).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "content/demo/demo_scenes.h"
#include "engine/runtime.h"

extern char** environ;

namespace {

void BM_StartToFirstFrameInProcess(benchmark::State& state) {
  pa::demo::RegisterDemoContent();
  for (auto _ : state) {
    pa::Runtime runtime;
    runtime.LoadFirstScene(pa::demo::kDemoScene);
    runtime.Step();
  }
}
BENCHMARK(BM_StartToFirstFrameInProcess)->Unit(benchmark::kMillisecond);

void BM_ArenaProcessToFirstFrame(benchmark::State& state) {
  char tmpl[] = "/tmp/arena-start-XXXXXX";
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string dir = tmpl;
  const std::string script = dir + "/one-frame.txt";
  std::ofstream(script) << "frames 1\n";
  const std::string data = dir + "/data";
  double firstFrameMs = 0;
  int runs = 0;
  for (auto _ : state) {
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Arg 0: the game's own first scene; 1: the demo scene.
    const char* argv[] = {ARENA_BINARY,   "--headless", "--data-dir", data.c_str(), "--script",
                          script.c_str(), "--scene",    "demo",       nullptr};
    if (state.range(0) == 0) argv[6] = nullptr;
    if (posix_spawn(&pid, ARENA_BINARY, &actions, nullptr, const_cast<char**>(argv), environ) !=
        0) {
      state.SkipWithError("cannot start arena");
      break;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("arena failed");
      break;
    }
    // arena logs when its first frame is reached, counted from main().
    std::ifstream log(data + "/arena.log");
    double last = -1;
    for (std::string line; std::getline(log, line);)
      if (auto at = line.find("first frame "); at != std::string::npos)
        last = std::atof(line.c_str() + at + 12);
    if (last >= 0) {
      firstFrameMs += last;
      ++runs;
    }
    std::filesystem::remove(data + "/arena.log");
  }
  if (runs > 0) state.counters["first_frame_ms"] = firstFrameMs / runs;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ArenaProcessToFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
