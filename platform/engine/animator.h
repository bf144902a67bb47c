#pragma once

// The animator: integer parameters by name, and a controller that picks a clip from the value
// of one parameter. Clips have a length, may loop, fire events at given times (a named method
// with an int argument on the object's components, see Component::RegisterMessage) and may
// pose the object through a sampler. Animators advance in step 6 of every frame.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/object.h"

namespace pa {

struct AnimationEvent {
  float time = 0;  // seconds into the clip
  std::string functionName;
  int intParameter = 0;
};

struct AnimationClip {
  std::string name;
  float length = 1;  // seconds
  bool loop = false;
  std::vector<AnimationEvent> events;
  // Poses the animated object at a time within the clip (sprite frames, offsets, ...).
  std::function<void(GameObject& object, float time)> sample;
};

// Maps values of `parameter` to clips; a value that maps to nothing keeps the current clip.
struct AnimatorController {
  std::string parameter = "state";
  struct State {
    int value = 0;
    AnimationClip clip;
  };
  std::vector<State> states;  // the first is the entry state
};

struct AnimatorStateInfo {
  std::string_view name;
  float length = 0;
  bool loop = false;
  // Time in the clip divided by its length; passes 1 when a clip has played once, and keeps
  // growing (a looping clip at 2.5 is half-way through its third play).
  float normalizedTime = 0;
  bool IsName(std::string_view n) const { return name == n; }
};

class Animator : public Component {
 public:
  Animator() : Component(false) {}
  ~Animator() override;

  const std::shared_ptr<const AnimatorController>& runtimeAnimatorController() const {
    return controller_;
  }
  // Enters the controller's entry state.
  void SetController(std::shared_ptr<const AnimatorController> controller);

  // Takes effect at the next advance: the clip switches then and its time starts at 0.
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  // Only layer 0 exists.
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  float speed() const { return speed_; }
  void SetSpeed(float s) { speed_ = s; }

 private:
  friend struct ComponentAccess;
  // The frame's step 6: `dt` seconds of switch, advance, clip events and sampling.
  void Advance(float dt);
  const AnimatorController::State* Find(int value) const;
  std::shared_ptr<const AnimatorController> controller_;
  std::vector<std::pair<std::string, int>> parameters_;
  const AnimatorController::State* current_ = nullptr;
  double time_ = 0;
  float speed_ = 1;
};

}  // namespace pa
