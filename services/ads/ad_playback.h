#pragma once

// One showing of a video: it counts down, offers a skip once the skip time has passed, and
// offers to close once the video has run to its end. It ends exactly once.

#include "services/ads/ad_settings.h"

namespace pa {

class AdPlayback {
 public:
  enum class Outcome { Playing, Skipped, Finished };

  explicit AdPlayback(AdVideoSettings video) : video_(video) {}

  // Real seconds, so a slowed or paused game does not stretch the video.
  void Advance(double seconds);

  double elapsed() const { return elapsed_; }
  double videoSeconds() const { return video_.videoSeconds; }
  // Whole seconds left on the countdown; 0 once the video has run.
  int secondsLeft() const;
  bool canSkip() const;
  bool canClose() const { return outcome_ == Outcome::Playing && videoOver(); }
  // Whole seconds watched, as reported with the result.
  int playtime() const;

  // Each returns true when it ended the showing.
  bool Skip();
  bool Close();
  Outcome outcome() const { return outcome_; }

 private:
  bool videoOver() const { return elapsed_ >= video_.videoSeconds; }

  AdVideoSettings video_;
  double elapsed_ = 0;
  Outcome outcome_ = Outcome::Playing;
};

}  // namespace pa
