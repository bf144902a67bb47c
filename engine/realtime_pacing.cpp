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
  if (due_ < now - kMaxLag) due_ = now;
  if (due_ > now) sleepUntil_(due_);
}

namespace {

class RealtimePresenter : public Presenter {
 public:
  RealtimePresenter(std::unique_ptr<Presenter> inner, std::unique_ptr<FramePacer> pacer)
      : inner_(std::move(inner)), pacer_(std::move(pacer)) {}

  Vector2Int InitialScreenSize() const override { return inner_->InitialScreenSize(); }
  double WaitNextFrame(int targetFrameRate) override {
    const double seconds = inner_->WaitNextFrame(targetFrameRate);
    pacer_->Wait(std::chrono::duration_cast<FramePacer::Clock::duration>(
        std::chrono::duration<double>(seconds)));
    return seconds;
  }
  void PollInput(InputSink& input) override { inner_->PollInput(input); }
  bool WantsDraw() const override { return inner_->WantsDraw(); }
  void Draw(const DrawList& frame) override { inner_->Draw(frame); }
  bool Screenshot(const std::string& pngPath, std::string& error) override {
    return inner_->Screenshot(pngPath, error);
  }

 private:
  std::unique_ptr<Presenter> inner_;
  std::unique_ptr<FramePacer> pacer_;
};

}  // namespace

std::unique_ptr<Presenter> WithRealtimePacing(std::unique_ptr<Presenter> inner,
                                              std::unique_ptr<FramePacer> pacer) {
  if (!pacer) pacer = std::make_unique<FramePacer>();
  return std::make_unique<RealtimePresenter>(std::move(inner), std::move(pacer));
}

}  // namespace pa
