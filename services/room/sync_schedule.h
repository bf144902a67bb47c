#pragma once
// When a client may send its objects' states: once per period of the send rate, on a cadence
// kept from one send to the next rather than from the frame that happened to send. Frames
// arrive a little early or late around the same period; timing each send from "now" would
// skip every frame that came a hair early and send at two-thirds of the rate.

#include <chrono>

namespace pa::room {

class SyncSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  void SetRate(int perSecond);
  int rate() const { return rate_; }

  // True when a state may go out at `now`.
  bool Due(Clock::time_point now) const;
  // A state went out at `now`; the next is due one period after this slot.
  void Sent(Clock::time_point now);

 private:
  Clock::duration Period() const;

  int rate_ = 30;
  bool started_ = false;
  Clock::time_point next_;
};

}  // namespace pa::room
