#pragma once

// Headless runs that play together (several processes in one room) need their frames at the
// pace of the wall clock, while each frame still advances the virtual clock by exactly one
// period, so a run stays a sequence of equal steps.

#include <chrono>
#include <functional>
#include <memory>

#include "engine/presenter.h"

namespace pa {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  // Frames further behind than this are given up: the schedule starts again from now, and
  // game time falls behind real time by what was lost (a stalled process does not race).
  static constexpr std::chrono::milliseconds kMaxLag{250};

  FramePacer(std::function<Clock::time_point()> now,
             std::function<void(Clock::time_point)> sleepUntil)
      : now_(std::move(now)), sleepUntil_(std::move(sleepUntil)) {}
  // The wall clock of this machine.
  FramePacer();

  // How long until the next frame of `period` is due (zero or less: now): frame n comes n
  // periods after the first. A frame that is late is due at once, so a slow frame is caught up
  // by the next ones.
  Clock::duration Remaining(Clock::duration period) const;
  // Sleeps until the next frame is due.
  void WaitUntilDue(Clock::duration period);
  // A frame starts now: the next one is due a period after this one was.
  void Take(Clock::duration period);
  // A native loop's pacing before each frame: WaitUntilDue, then Take.
  void Wait(Clock::duration period) {
    WaitUntilDue(period);
    Take(period);
  }

 private:
  std::function<Clock::time_point()> now_;
  std::function<void(Clock::time_point)> sleepUntil_;
  Clock::time_point due_{};
  bool started_ = false;
};

// The presenter with its frames paced to the wall clock; what it returns as each frame's
// duration is unchanged. A native loop sleeps in WaitNextFrame; a host-driven loop reads the
// same schedule from SecondsToNextFrame.
std::unique_ptr<Presenter> WithRealtimePacing(std::unique_ptr<Presenter> inner,
                                              std::unique_ptr<FramePacer> pacer = nullptr);

}  // namespace pa
