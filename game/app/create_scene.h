#pragma once

// Character creation: the player types a name; the record is created and the menu scene
// follows.

#include <string>

#include "game/ui/touch_event_sender.h"
#include "platform/engine.h"

class CreateScene : public pa::Component {
 public:
  static constexpr const char* CREATE_FAILED_TEXT =
      "キャラクターを作成できませんでした\nもう一度お試しください";
  // Seconds the caret stays shown, then hidden.
  static constexpr float CARET_BLINK = 0.5f;

  pa::Handle<pa::InputField> inputField;
  bool creating = false;
  // Where a refused name or a failed creation is told; optional.
  pa::Handle<pa::Text> messageText;
  // The entry's look while it takes typing, its count of characters, and the button that
  // sends the name; each optional.
  pa::Handle<pa::GameObject> focusFrame;
  pa::Handle<pa::Text> countText;
  pa::Handle<pa::Image> okButton;

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void OnEndEdit(const std::string& text);
  void OnOk(Lattice::Input::TouchEventArgs args);
  void Creation(const std::string& name);
  void OnCreated(bool ok);
  void OnLookedUp(bool found);
};
