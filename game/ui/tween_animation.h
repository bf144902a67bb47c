#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "game/ui/tween_base.h"
#include "platform/engine.h"

// Plays every tween of its object together: forwards to open, backwards to close.
class TweenAnimation : public pa::Component {
 public:
  // Every tween on this object, in the engine's order; unset until SetUp.
  std::optional<std::vector<pa::Handle<TweenBase>>> tweens;
  float currentTime = 0;
  float totalTime = 0;  // the latest end among the tweens
  bool playing = false;
  bool reverse = false;

  // Collects the tweens and raises totalTime to the latest end among them; never lowers it.
  void SetUp();
  // Starts again from the beginning in the given direction, also while playing.
  void Play(bool reverse);
  // As Play, then calls `act` (when given) in the frame in which the play has ended. If the
  // object is deactivated or destroyed first, `act` is never called.
  void PlayWait(bool reverse, std::function<void()> act);

  void Update() override;

 private:
  pa::Routine WaitEnd(std::function<void()> act);
};
