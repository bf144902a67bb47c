#include "game/records/event_boss_hp.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/crypto.h"
#include "platform/engine.h"

namespace {

using Code = pa::CloudError::Code;

std::string NewWriteId() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (std::uint8_t b : pa::Crypto().SecureRandomBytes(16).bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

int ShownHp(const pa::CloudObject& record) {
  return static_cast<int>(
      std::clamp<std::int64_t>(record.GetLong("hp"), 0, std::numeric_limits<int>::max()));
}

// Whether the write may have been applied although it failed: only when no answer came (a
// time-out, a lost connection) or the answer could not be read (a proxy's error page). Every
// answer that says the write failed means it was not applied. Parse Server keeps a request id
// it has seen even when the write then fails, and answers that id again as a duplicate
// without applying it: such a write must go again under a new id.
bool MayHaveBeenApplied(Code code) {
  return code == Code::Network || code == Code::BadResponse;
}

}  // namespace

std::shared_ptr<EventBossHp> EventBossHp::Make(pa::CloudObjectPtr record) {
  return std::make_shared<EventBossHp>(std::move(record));
}

EventBossHp::EventBossHp(pa::CloudObjectPtr record) : record_(std::move(record)) {
  if (record_) hp_ = ShownHp(*record_);
}

bool EventBossHp::Update(int& totalDamage, Callback done) {
  if (inFlight_ || !record_) return false;
  if (owed_ == 0 && totalDamage > 0) {
    owed_ = totalDamage;
    totalDamage = 0;
    record_->Increment("hp", -static_cast<std::int64_t>(owed_));
    record_->SetWriteId(NewWriteId());
  }
  inFlight_ = true;
  auto self = shared_from_this();
  const int amount = owed_;
  auto answered = [self, amount, done = std::move(done)](const pa::CloudError& error) {
    self->Answered(error, amount, done);
  };
  if (amount == 0) {
    pa::Cloud().Fetch(record_, std::move(answered));
  } else {
    pa::Cloud().Save(record_, std::move(answered));
  }
  return true;
}

void EventBossHp::Answered(const pa::CloudError& error, int amount, const Callback& done) {
  inFlight_ = false;
  Answer answer;
  if (error) {
    pa::Debug::LogWarning("event boss: " +
                          (amount ? "writing " + std::to_string(amount) + " damage"
                                  : std::string("reading the hit points")) +
                          " failed: " + error.message +
                          (amount ? "; it goes again at the next update" : ""));
    // A failed write left nothing behind; under a new id no backend can mistake its next
    // attempt for this one. One that may have been applied keeps its id, so it counts once.
    if (amount && !MayHaveBeenApplied(error.code)) record_->SetWriteId(NewWriteId());
  } else {
    owed_ = 0;
    hp_ = ShownHp(*record_);
    answer.acknowledged = true;
    answer.written = amount;
  }
  answer.hp = hp_;
  if (done) done(answer);
}
