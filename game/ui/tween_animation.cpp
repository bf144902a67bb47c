/*
 * Runs the tweens of one object on a shared clock. Play resets the clock, Update advances it and
 * hands the time to the tweens, and clearing the playing flag releases the routines started by
 * PlayWait. The tween list is collected on first use and then kept.
 */
#include "game/ui/tween_animation.h"

#include <algorithm>
#include <utility>

void TweenAnimation::SetUp() {
  tweens.emplace();
  for (TweenBase* tween : gameObject()->GetComponents<TweenBase>()) {
    tweens->emplace_back(tween);
    totalTime = std::max(totalTime, tween->startTime + tween->animationTime);
  }
}

void TweenAnimation::Play(bool reverse_) {
  reverse = reverse_;
  if (!tweens) SetUp();
  playing = true;
  currentTime = 0;
}

void TweenAnimation::PlayWait(bool reverse_, std::function<void()> act) {
  Play(reverse_);
  StartRoutine(WaitEnd(std::move(act)));
}

pa::Routine TweenAnimation::WaitEnd(std::function<void()> act) {
  // Every waiting routine watches the same flag, so a restarted play holds them all.
  co_await pa::WaitUntil([this] { return !playing; });
  if (act) act();
}

void TweenAnimation::Update() {
  if (!playing) return;
  if (!tweens) SetUp();
  currentTime += pa::Time::deltaTime();
  const float t = reverse ? totalTime - currentTime : currentTime;
  for (const pa::Handle<TweenBase>& handle : *tweens)
    if (TweenBase* tween = handle.get()) tween->UpdateAnime(t);
  // Tested after the tweens were updated, so the step that passes the end still reaches them: with
  // totalTime 0.5 and currentTime 0.52 they get 0.52, or -0.02 in reverse.
  if (currentTime >= totalTime) playing = false;
}
