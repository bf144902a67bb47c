#pragma once

// Takes one client's damage off the shared event boss.
//
// Each write is the backend's own decrement of "hp", so the writes of several clients never
// undo each other, and the backend answers the hit points that are left. A write carries a
// write id: when its answer is lost (a time-out) it goes again under the same id, and a
// backend that already applied it does not apply it twice. One write is on its way at a time,
// and its damage stays owed until the backend acknowledged it.

#include <functional>
#include <memory>

#include "platform/cloud.h"

class EventBossHp : public std::enable_shared_from_this<EventBossHp> {
 public:
  struct Answer {
    bool acknowledged = false;  // the write (or, with nothing to write, the fetch) succeeded
    int hp = 0;                 // the backend's "hp" as last acknowledged, never below 0
    int written = 0;            // damage this answer acknowledged
  };
  using Callback = std::function<void(const Answer&)>;

  static std::shared_ptr<EventBossHp> Make(pa::CloudObjectPtr record);

  // Starts one update: a write owed from an earlier update goes again as it was; otherwise
  // `totalDamage` is taken into a new write and set to 0; with nothing to write the record is
  // fetched, so the shown hit points follow the other players'. False (nothing started) while
  // an update is on its way. `done` runs once, from the backend's answer.
  bool Update(int& totalDamage, Callback done);

  bool Busy() const { return inFlight_; }
  // Damage handed to a write and not acknowledged yet.
  int Owed() const { return owed_; }
  int Hp() const { return hp_; }
  const pa::CloudObjectPtr& Record() const { return record_; }

  explicit EventBossHp(pa::CloudObjectPtr record);

 private:
  void Answered(const pa::CloudError& error, int amount, const Callback& done);

  pa::CloudObjectPtr record_;
  int owed_ = 0;
  int hp_ = 0;
  bool inFlight_ = false;
};
