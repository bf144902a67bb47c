#pragma once

#include <string>

#include "platform/engine.h"

namespace pa::demo {

// Counts taps on its element into a label.
class TapCounter : public Component, public IPointerClickHandler {
 public:
  Handle<Text> label;
  int taps = 0;
  void OnPointerClick(PointerEventData& eventData) override;
};

// Loads a scene when its element is tapped.
class SceneButton : public Component, public IPointerClickHandler {
 public:
  std::string scene;
  void OnPointerClick(PointerEventData& eventData) override;
};

// Ends the run.
class QuitButton : public Component, public IPointerClickHandler {
 public:
  void OnPointerClick(PointerEventData& eventData) override;
};

// Shows or hides a target on each tap.
class ToggleButton : public Component, public IPointerClickHandler {
 public:
  Handle<GameObject> target;
  void OnPointerClick(PointerEventData& eventData) override;
};

// Greets whatever name the entry ends with.
class Greeter : public Component {
 public:
  Handle<InputField> field;
  Handle<Text> greeting;
  void Awake() override;
};

// A pad whose drags move a world object and add up in a label.
class DragPad : public Component, public IDragHandler, public IPointerUpHandler {
 public:
  Handle<Text> label;
  Handle<Transform> moved;
  Vector2 total;
  void OnDrag(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
};

// Bounces between two heights with the game time; leaves a spark each second.
class Bouncer : public Component {
 public:
  float height = 2;
  void Start() override;
  void Update() override;

 private:
  Routine Sparks();
};

}  // namespace pa::demo
