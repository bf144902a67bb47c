/*
 * Paces a wrapped presenter's frames to a clock through one running schedule. Take moves the
 * schedule on when a frame begins, while Remaining and WaitUntilDue only read it, so asking twice
 * changes nothing. The wrapped presenter still supplies the duration that BeginFrame returns.
 */
#include "engine/realtime_pacing.h"

#include <thread>

namespace pa {

FramePacer::FramePacer()
    : FramePacer([] { return Clock::now(); },
                 [](Clock::time_point t) { std::this_thread::sleep_until(t); }) {}

FramePacer::Clock::duration FramePacer::Remaining(Clock::duration period) const {
  if (!started_) return Clock::duration::zero();  // the first frame runs at once
  return due_ + period - now_();
}

void FramePacer::WaitUntilDue(Clock::duration period) {
  if (Remaining(period) > Clock::duration::zero()) sleepUntil_(due_ + period);
}

void FramePacer::Take(Clock::duration period) {
  const Clock::time_point now = now_();
  if (!started_) {
    started_ = true;
    due_ = now;
    return;
  }
  due_ += period;
  // With a 100 ms period and due_ at 1000 ms, a frame taken at 1180 moves due_ to 1100, so the
  // next is due at 1200 and catches up. Taken at 1400, 1100 is over 250 ms behind, so due_ becomes
  // 1400.
  if (due_ < now - kMaxLag) due_ = now;
}

namespace {

// A rate of zero or less counts as 30, which also keeps the divisor positive.
FramePacer::Clock::duration Period(int targetFrameRate) {
  return std::chrono::duration_cast<FramePacer::Clock::duration>(
      std::chrono::duration<double>(1.0 / (targetFrameRate > 0 ? targetFrameRate : 30)));
}

class RealtimePresenter final : public ForwardingPresenter {
 public:
  RealtimePresenter(std::unique_ptr<Presenter> inner, std::unique_ptr<FramePacer> pacer)
      : ForwardingPresenter(std::move(inner)), pacer_(std::move(pacer)) {}

  double SecondsToNextFrame(int targetFrameRate) override {
    return std::chrono::duration<double>(pacer_->Remaining(Period(targetFrameRate))).count();
  }
  void WaitNextFrame(int targetFrameRate) override {
    pacer_->WaitUntilDue(Period(targetFrameRate));
  }
  double BeginFrame(int targetFrameRate) override {
    pacer_->Take(Period(targetFrameRate));
    return inner().BeginFrame(targetFrameRate);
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
