/*
 * Moves a canvas group's alpha linearly to 0 or 1, one step per update. Each fade starts from the
 * current alpha, so turning back midway makes no jump.
 */
#include "game/app/screen_fade.h"

void ScreenFade::Begin(float to, float seconds, std::function<void()> done) {
  from_ = Coverage();
  target_ = to;
  duration_ = seconds;
  elapsed_ = 0;
  fading_ = true;
  // A fade started over another replaces it: only the newest caller is told.
  onDone = std::move(done);
  if (group) group->SetAlpha(from_);
}

void ScreenFade::FadeOut(float seconds, std::function<void()> done) {
  Begin(1, seconds, std::move(done));
}

void ScreenFade::FadeIn(float seconds, std::function<void()> done) {
  Begin(0, seconds, std::move(done));
}

float ScreenFade::Coverage() const {
  return group ? group->alpha() : 0;
}

void ScreenFade::Update() {
  if (!fading_) return;
  elapsed_ += pa::Time::deltaTime();
  // A zero duration ends on the next update, not inside the call that began the fade.
  const float t = duration_ > 0 ? pa::Mathf::Clamp01(elapsed_ / duration_) : 1;
  if (group) group->SetAlpha(from_ + (target_ - from_) * t);
  if (t < 1) return;
  fading_ = false;
  // Emptied before the call, because `done` may begin another fade and store its own callback.
  std::function<void()> done = std::move(onDone);
  onDone = nullptr;
  if (done) done();
}
