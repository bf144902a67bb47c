// Pacing headless frames to the wall clock, on a clock of the test's own.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "engine/realtime_pacing.h"

namespace pa {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

// A clock that moves only when the pacer sleeps or the test says a frame took time.
struct FakeClock {
  Clock::time_point now{};
  std::vector<Clock::duration> sleeps;  // from the start of the run
  FramePacer pacer{[this] { return now; },
                   [this](Clock::time_point until) {
                     sleeps.push_back(until - Clock::time_point{});
                     now = until;
                   }};
};

constexpr Clock::duration kPeriod = 100ms;

TEST(FramePacer, FramesComeOnePeriodApartWhateverTheyCost) {
  FakeClock c;
  c.pacer.Wait(kPeriod);  // the first frame runs at once
  EXPECT_TRUE(c.sleeps.empty());
  for (auto cost : {10ms, 60ms, 0ms}) {
    c.now += cost;
    c.pacer.Wait(kPeriod);
  }
  EXPECT_EQ(c.sleeps, (std::vector<Clock::duration>{100ms, 200ms, 300ms}));
}

TEST(FramePacer, ALateFrameIsCaughtUpByTheNextOnes) {
  FakeClock c;
  c.pacer.Wait(kPeriod);
  c.now += 230ms;  // a slow frame: two more were due meanwhile
  c.pacer.Wait(kPeriod);
  c.pacer.Wait(kPeriod);
  EXPECT_TRUE(c.sleeps.empty()) << "frames due at 100 and 200 ms run at once";
  c.pacer.Wait(kPeriod);
  EXPECT_EQ(c.sleeps, (std::vector<Clock::duration>{300ms})) << "and the schedule holds";
}

TEST(FramePacer, FarBehindItStartsAgainFromNowInsteadOfRacing) {
  FakeClock c;
  c.pacer.Wait(kPeriod);
  c.now += 2s;  // a stall
  c.pacer.Wait(kPeriod);
  c.pacer.Wait(kPeriod);
  EXPECT_EQ(c.sleeps, (std::vector<Clock::duration>{2100ms}))
      << "one frame after the stall, then one period later, not 20 frames at once";
}

// A host that owns the frame clock reads the same schedule without sleeping: it takes a frame
// whenever one is due at its callback.
TEST(FramePacer, AHostThatNeverSleepsGetsTheSameSchedule) {
  FakeClock c;
  std::vector<Clock::duration> frames;
  for (auto t = 0ms; t <= 450ms; t += 16ms) {
    c.now = Clock::time_point{} + t;
    if (c.pacer.Remaining(kPeriod) > Clock::duration::zero()) continue;
    c.pacer.Take(kPeriod);
    frames.push_back(t);
  }
  EXPECT_TRUE(c.sleeps.empty());
  EXPECT_EQ(frames, (std::vector<Clock::duration>{0ms, 112ms, 208ms, 304ms, 400ms}))
      << "each frame at the first callback on or after its time";
}

}  // namespace
}  // namespace pa
