// The frame loop a host drives: the browser's animation frame calls Runtime::Tick once per
// callback, at whatever rate the screen refreshes, and the game keeps its own frame rate
// without ever waiting. Realtime pacing on a clock of the test's own.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "engine/realtime_pacing.h"
#include "engine/runtime.h"
#include "platform/engine.h"

namespace pa {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

// A wall clock that moves only when the test says (or a frame costs time), and a count of the
// sleeps asked of it.
struct HostClock {
  Clock::time_point now{};
  int sleeps = 0;
  RuntimeOptions Options() {
    RuntimeOptions options;
    options.wallClock = [this] { return now; };
    return options;
  }
  std::unique_ptr<Presenter> Paced() {
    return WithRealtimePacing(MakeHeadlessPresenter({90, 160}),
                              std::make_unique<FramePacer>([this] { return now; },
                                                           [this](Clock::time_point until) {
                                                             ++sleeps;
                                                             now = until;
                                                           }));
  }
};

struct CadenceCase {
  const char* name;
  double callbacksPerSecond;
};

class HostCadence : public ::testing::TestWithParam<CadenceCase> {};

// Frame n is due n / 30 s after the first: a host calling back at any rate runs exactly the
// frames due by its last callback, and never sleeps.
TEST_P(HostCadence, RunsTheGamesOwnFrameRate) {
  HostClock clock;
  Runtime runtime(clock.Options(), clock.Paced());
  const double period = 1.0 / Application::targetFrameRate();
  const double gap = 1.0 / GetParam().callbacksPerSecond;
  double last = 0;
  for (int k = 0; k * gap < 2.0; ++k) {
    last = k * gap;
    clock.now = Clock::time_point{} +
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(last));
    ASSERT_TRUE(runtime.Tick());
  }
  const int due = static_cast<int>(std::floor((last + Runtime::kTickSlack) / period)) + 1;
  EXPECT_EQ(Time::frameCount(), due);
  EXPECT_EQ(clock.sleeps, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostCadence,
    ::testing::Values(CadenceCase{"screen_60hz", 60}, CadenceCase{"screen_90hz", 90},
                      CadenceCase{"screen_120hz", 120}, CadenceCase{"screen_30hz", 30},
                      CadenceCase{"slow_host_20hz", 20}, CadenceCase{"busy_host_7hz", 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostLoop, AfterAStallItRunsOneFrameInsteadOfRacing) {
  HostClock clock;
  Runtime runtime(clock.Options(), clock.Paced());
  runtime.Tick();
  clock.now += 100ms;  // three frames were due meanwhile: caught up in one callback
  runtime.Tick();
  EXPECT_EQ(Time::frameCount(), 4);
  clock.now += 5s;  // a tab in the background: the lost time is given up
  runtime.Tick();
  EXPECT_EQ(Time::frameCount(), 5);
  clock.now += 20ms;  // the schedule starts again from the stall's end
  runtime.Tick();
  EXPECT_EQ(Time::frameCount(), 5);
  clock.now += 14ms;
  runtime.Tick();
  EXPECT_EQ(Time::frameCount(), 6);
}

class Quitter : public Component {
 public:
  void Update() override {
    if (Time::frameCount() == 3) Application::Quit();
  }
};

TEST(HostLoop, StopsOnceTheGameQuits) {
  HostClock clock;
  Runtime runtime(clock.Options(), clock.Paced());
  GameObject::Create("quitter")->AddComponent<Quitter>();
  bool running = true;
  int callbacks = 0;
  for (; running && callbacks < 100; ++callbacks) {
    clock.now += 40ms;
    running = runtime.Tick();
  }
  EXPECT_FALSE(running);
  EXPECT_EQ(Time::frameCount(), 3) << "no frame runs after the one that quit";
  EXPECT_FALSE(runtime.Tick());
  EXPECT_EQ(Time::frameCount(), 3);
}

// A presenter whose every frame takes `cost` of the test's wall clock.
class CostlyFrames final : public ForwardingPresenter {
 public:
  CostlyFrames(std::unique_ptr<Presenter> inner, HostClock& clock, Clock::duration cost)
      : ForwardingPresenter(std::move(inner)), clock_(clock), cost_(cost) {}
  void PollInput(InputSink& input) override {
    clock_.now += cost_;
    inner().PollInput(input);
  }

 private:
  HostClock& clock_;
  Clock::duration cost_;
};

// Frames that each take longer than the game's period run one per callback, so the page still
// draws each and hands over touches between them, instead of catching up forever.
TEST(HostLoop, APageSlowerThanTheGameRunsOneFramePerCallback) {
  HostClock clock;
  Runtime runtime(clock.Options(), std::make_unique<CostlyFrames>(clock.Paced(), clock, 100ms));
  for (int callback = 1; callback <= 10; ++callback) {
    clock.now += 16ms;
    const int before = Time::frameCount();
    runtime.Tick();
    EXPECT_EQ(Time::frameCount() - before, 1) << "callback " << callback;
  }
}

// Frames cheaper than the period catch a stall up, but only about one period's worth per
// callback (not the eight frames, 160 ms, that the stall alone would allow).
TEST(HostLoop, CatchingUpTakesAboutOneFramesTimePerCallback) {
  HostClock clock;
  Runtime runtime(clock.Options(), std::make_unique<CostlyFrames>(clock.Paced(), clock, 20ms));
  runtime.Tick();
  clock.now += 100ms;  // three frames were due meanwhile
  const Clock::time_point called = clock.now;
  runtime.Tick();
  EXPECT_EQ(Time::frameCount(), 3) << "two frames of 20 ms fill the 33 ms of one";
  EXPECT_EQ(clock.now - called, 40ms);
  clock.now += 1ms;
  runtime.Tick();
  EXPECT_EQ(Time::frameCount(), 5) << "the next callback goes on in the same steps";
}

// The native loop over the same presenter sleeps to each frame instead.
TEST(NativeLoop, SleepsUntilEachFrameIsDue) {
  HostClock clock;
  Runtime runtime(clock.Options(), clock.Paced());
  runtime.StepFrames(4);
  EXPECT_EQ(clock.sleeps, 3) << "the first frame runs at once";
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 30));
  EXPECT_EQ(clock.now - Clock::time_point{}, 3 * period);
}

}  // namespace
}  // namespace pa
