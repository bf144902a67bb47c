#include "services/room/sync_schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace pa::room {
namespace {

using Clock = SyncSchedule::Clock;
using std::chrono::microseconds;

// Frame times of a run paced to `fps`, each off its slot by the next jitter of the table (in
// microseconds), the way a paced loop's sleeps land around the period.
std::vector<Clock::time_point> Frames(double fps, int count, const std::vector<int>& jitterUs) {
  std::vector<Clock::time_point> frames;
  const Clock::time_point start{std::chrono::seconds(100)};
  for (int k = 0; k < count; ++k) {
    const auto slot = microseconds(static_cast<long>(k * 1e6 / fps));
    frames.push_back(start + slot + microseconds(jitterUs[k % jitterUs.size()]));
  }
  return frames;
}

// Pumps the schedule once per frame with a changed state every frame; returns the send times.
std::vector<Clock::time_point> Sends(SyncSchedule& schedule,
                                     const std::vector<Clock::time_point>& frames) {
  std::vector<Clock::time_point> sent;
  for (auto now : frames) {
    if (!schedule.Due(now)) continue;
    schedule.Sent(now);
    sent.push_back(now);
  }
  return sent;
}

TEST(SyncSchedule, OneStatePerPeriodWhateverTheFramesJitter) {
  struct Case {
    const char* what;
    double fps;
    int rate;
    std::vector<int> jitterUs;
    int expected;  // sends over 300 frames
  };
  const std::vector<Case> cases = {
      {"30 Hz frames on the dot", 30, 30, {0}, 300},
      {"30 Hz frames a little late, each by less than the one before",
       30,
       30,
       {900, 600, 300, 0},
       300},
      {"30 Hz frames late and early by turns", 30, 30, {1500, -200, 2500, 100, 700}, 300},
      {"30 Hz frames with a late one now and then", 30, 30, {0, 0, 6000, 0, 300}, 300},
      {"60 Hz frames send at the 30 a second asked", 60, 30, {0, 400, -300}, 150},
      {"30 Hz frames at a rate of 10", 30, 10, {200, -100, 700}, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SyncSchedule schedule;
    schedule.SetRate(c.rate);
    const auto sent = Sends(schedule, Frames(c.fps, 300, c.jitterUs));
    EXPECT_NEAR(static_cast<int>(sent.size()), c.expected, 1);
    // Never two states inside most of one period, so a fast loop cannot flood the server.
    for (std::size_t i = 1; i < sent.size(); ++i)
      EXPECT_GE(sent[i] - sent[i - 1], microseconds(static_cast<long>(0.7e6 / c.rate)))
          << "send " << i;
  }
}

TEST(SyncSchedule, AfterAQuietStretchTheFirstChangeGoesAtOnceWithoutABurst) {
  SyncSchedule schedule;
  schedule.SetRate(30);
  const Clock::time_point start{std::chrono::seconds(100)};
  ASSERT_TRUE(schedule.Due(start));
  schedule.Sent(start);
  EXPECT_FALSE(schedule.Due(start + std::chrono::milliseconds(10)));
  // Nothing changed for two seconds: the next change goes out in its own frame ...
  const auto later = start + std::chrono::seconds(2);
  ASSERT_TRUE(schedule.Due(later));
  schedule.Sent(later);
  // ... and the sixty slots missed meanwhile are not sent in the frames right after it.
  EXPECT_FALSE(schedule.Due(later + std::chrono::milliseconds(1)));
  EXPECT_FALSE(schedule.Due(later + std::chrono::milliseconds(20)));
  EXPECT_TRUE(schedule.Due(later + std::chrono::milliseconds(33)));
}

TEST(SyncSchedule, TheRateIsAtLeastOneASecond) {
  SyncSchedule schedule;
  EXPECT_EQ(schedule.rate(), 30);
  schedule.SetRate(0);
  EXPECT_EQ(schedule.rate(), 1);
  schedule.SetRate(-5);
  EXPECT_EQ(schedule.rate(), 1);
}

}  // namespace
}  // namespace pa::room
