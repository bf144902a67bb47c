/*
 * Keeps the clock and the outcome of one showing: time moves only while the outcome is Playing,
 * and a successful Skip or Close settles it.
 */
#include "services/ads/ad_playback.h"

#include <algorithm>
#include <cmath>

namespace pa {

void AdPlayback::Advance(double seconds) {
  if (outcome_ != Outcome::Playing || seconds <= 0) return;
  elapsed_ = std::min(elapsed_ + seconds, video_.videoSeconds);
}

// Rounds up, so 0.2 seconds left still reads 1; playtime rounds down.
int AdPlayback::secondsLeft() const {
  return static_cast<int>(std::ceil(std::max(0.0, video_.videoSeconds - elapsed_)));
}

bool AdPlayback::canSkip() const {
  return outcome_ == Outcome::Playing && !videoOver() && elapsed_ >= video_.skipAfterSeconds;
}

int AdPlayback::playtime() const {
  return static_cast<int>(std::floor(elapsed_));
}

bool AdPlayback::Skip() {
  if (!canSkip()) return false;
  outcome_ = Outcome::Skipped;
  return true;
}

bool AdPlayback::Close() {
  if (!canClose()) return false;
  outcome_ = Outcome::Finished;
  return true;
}

}  // namespace pa
