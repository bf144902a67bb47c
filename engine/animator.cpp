// The animator: the current clip follows the controller's parameter; events fire as the clip's
// time passes them.

#include <cmath>

#include "engine/world.h"

namespace pa {

Animator::~Animator() = default;

// Starts the first state of the new controller from time 0, or no state if there is none. current_
// points into the controller's own list, so controller_ must keep that controller alive as long as
// current_ is used.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  current_ = controller_ && !controller_->states.empty() ? &controller_->states.front() : nullptr;
  time_ = 0;
  if (controller_) {
    bool known = false;
    for (auto& [name, value] : parameters_)
      known = known || name == controller_->parameter;
    // Adds the parameter with 0 if it is missing; a value set before the controller arrived is
    // kept.
    if (!known) parameters_.emplace_back(controller_->parameter, 0);
  }
}

// Changes the stored value only; the clip follows at the next Advance.
void Animator::SetInteger(std::string_view name, int value) {
  for (auto& [n, v] : parameters_)
    if (n == name) {
      v = value;
      return;
    }
  parameters_.emplace_back(std::string(name), value);
}

int Animator::GetInteger(std::string_view name) const {
  for (const auto& [n, v] : parameters_)
    if (n == name) return v;
  return 0;
}

// With two states of the same value the first one wins.
const AnimatorController::State* Animator::Find(int value) const {
  if (!controller_) return nullptr;
  for (const auto& s : controller_->states)
    if (s.value == value) return &s;
  return nullptr;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  AnimatorStateInfo info;
  if (layer != 0 || !current_) return info;
  const AnimationClip& clip = current_->clip;
  info.name = clip.name;
  info.length = clip.length;
  info.loop = clip.loop;
  // For a looping clip this keeps growing: length 2 at time 5 gives 2.5. A clip without length
  // reports 1, as if finished.
  info.normalizedTime = clip.length > 0 ? static_cast<float>(time_ / clip.length) : 1.0f;
  return info;
}

void Animator::Advance(float dt) {
  if (!controller_ || !current_) return;
  // A value that matches no state leaves the current clip running, and the same state again
  // doesn't restart it.
  if (const auto* next = Find(GetInteger(controller_->parameter)); next && next != current_) {
    current_ = next;
    time_ = 0;
  }
  const auto* state = current_;
  const AnimationClip& clip = state->clip;
  const double from = time_;
  time_ += static_cast<double>(dt) * speed_;
  const double to = time_;
  // A message handler may destroy this animator, so the loops test this handle before touching
  // members again.
  Handle<Animator> alive(this);
  GameObject* object = gameObject();

  // Events whose time lies in [from, to); a looping clip passes each once per play.
  if (!clip.events.empty()) {
    const double len = clip.length > 0 ? clip.length : 0;
    // One step can span several plays. With length 1, from 0.9 and to 1.2, plays 0 and 1 are
    // checked, and an event at 0.1 fires at 1.1.
    const long firstPlay = clip.loop && len > 0 ? static_cast<long>(std::floor(from / len)) : 0;
    const long lastPlay = clip.loop && len > 0 ? static_cast<long>(std::floor(to / len)) : 0;
    for (long play = firstPlay; play <= lastPlay && alive; ++play) {
      for (std::size_t i = 0; i < clip.events.size() && alive; ++i) {
        const AnimationEvent& e = clip.events[i];
        const double at = play * len + e.time;
        if (at >= from && at < to) {
          object->SendMessage(e.functionName, e.intParameter);
          if (!alive || current_ != state) return;  // a handler changed the controller
        }
      }
    }
  }
  if (alive && clip.sample) {
    double t = time_;
    // A looping clip wraps and another holds its last pose; without a length the raw time is
    // passed on.
    if (clip.length > 0)
      t = clip.loop ? std::fmod(t, clip.length) : std::min<double>(t, clip.length);
    clip.sample(*object, static_cast<float>(t));
  }
}

}  // namespace pa
