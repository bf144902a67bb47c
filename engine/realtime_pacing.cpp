/*
 * Adds wall-clock pacing to a wrapped presenter: the inner one first gives the frame's length,
 * FramePacer waits with that as its period, and the same length is returned, so sleeping does not
 * alter game time.
 */
#include "engine/realtime_pacing.h"

#include <thread>

namespace pa {

FramePacer::FramePacer()
    : FramePacer([] { return Clock::now(); },
                 [](Clock::time_point t) { std::this_thread::sleep_until(t); }) {}

void FramePacer::Wait(Clock::duration period) {
  const Clock::time_point now = now_();
  if (!started_) {
    started_ = true;
    due_ = now;  // the first frame runs at once
    return;
  }
  due_ += period;
  // With a 20 ms period, a frame 100 ms late keeps its due time, so following calls return at once
  // until caught up; one 300 ms late restarts from now.
  if (due_ < now - kMaxLag) due_ = now;
  if (due_ > now) sleepUntil_(due_);
}

namespace {

class RealtimePresenter final : public ForwardingPresenter {
 public:
  RealtimePresenter(std::unique_ptr<Presenter> inner, std::unique_ptr<FramePacer> pacer)
      : ForwardingPresenter(std::move(inner)), pacer_(std::move(pacer)) {}

  double WaitNextFrame(int targetFrameRate) override {
    const double seconds = inner().WaitNextFrame(targetFrameRate);
    pacer_->Wait(std::chrono::duration_cast<FramePacer::Clock::duration>(
        std::chrono::duration<double>(seconds)));
    return seconds;
  }

 private:
  std::unique_ptr<FramePacer> pacer_;
};

}  // namespace

std::unique_ptr<Presenter> WithRealtimePacing(std::unique_ptr<Presenter> inner,
                                              std::unique_ptr<FramePacer> pacer) {
  if (!pacer) pacer = std::make_unique<FramePacer>();
  return std::make_unique<RealtimePresenter>(std::move(inner), std::move(pacer));
}

}  // namespace pa
