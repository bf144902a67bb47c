/*
 * Begin records where a fade starts, where it ends and how long it takes; Update moves the alpha
 * linearly between the two and reports once on arrival. FadeOut and FadeIn differ only in their
 * target.
 */
#include "game/app/screen_fade.h"

void ScreenFade::Begin(float to, float seconds, std::function<void()> done) {
  from = Coverage();
  target = to;
  duration = seconds;
  elapsed = 0;
  fading = true;
  // A fade started over another replaces it: only the newest caller is told.
  onDone = std::move(done);
  if (group) group->SetAlpha(from);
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
  if (!fading) return;
  elapsed += pa::Time::deltaTime();
  const float t = duration > 0 ? pa::Mathf::Clamp01(elapsed / duration) : 1;
  if (group) group->SetAlpha(from + (target - from) * t);
  if (t < 1) return;
  fading = false;
  // Emptied before the call, since done may start another fade whose callback must survive.
  std::function<void()> done = std::move(onDone);
  onDone = nullptr;
  if (done) done();
}
