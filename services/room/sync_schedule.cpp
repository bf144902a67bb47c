#include "services/room/sync_schedule.h"

#include <algorithm>

namespace pa::room {

void SyncSchedule::SetRate(int perSecond) {
  rate_ = std::max(1, perSecond);
}

SyncSchedule::Clock::duration SyncSchedule::Period() const {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate_));
}

bool SyncSchedule::Due(Clock::time_point now) const {
  // A frame up to a quarter period early still sends: it is this slot's frame. The cadence
  // moves one period per send, so the rate over any stretch stays the period's.
  return !started_ || now >= next_ - Period() / 4;
}

void SyncSchedule::Sent(Clock::time_point now) {
  const auto period = Period();
  // After a quiet stretch (nothing changed) or a stall, start the cadence again from this
  // send instead of sending the missed slots in a burst.
  if (!started_ || now - next_ >= period) next_ = now;
  started_ = true;
  next_ += period;
}

}  // namespace pa::room
