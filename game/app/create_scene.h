#pragma once

// Character creation: the player types a name; the record is created and the menu scene
// follows.

#include <string>

#include "platform/engine.h"

class CreateScene : public pa::Component {
 public:
  static constexpr const char* CREATE_FAILED_TEXT =
      "キャラクターを作成できませんでした\nもう一度お試しください";

  pa::Handle<pa::InputField> inputField;
  bool creating = false;
  // Where a failed creation is told; optional.
  pa::Handle<pa::Text> messageText;

  void Awake() override;

 private:
  void OnEndEdit(const std::string& text);
  void Creation(const std::string& name);
  void OnCreated(bool ok);
};
