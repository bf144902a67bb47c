#pragma once

#include "game/ui/tween_animation.h"
#include "platform/engine.h"

// A list panel that takes entries into its content area and slides open and closed.
class ScrollList : public pa::Component {
 public:
  pa::Handle<pa::Transform> content;  // parent of the entries
  pa::Handle<TweenAnimation> anime;

  // Moves `obj` into the list, keeping its local position, rotation and scale.
  void SetContent(pa::GameObject* obj);
  void Open();
  void Close();
};
