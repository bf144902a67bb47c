#pragma once

#include <functional>
#include <string>

#include "platform/engine.h"

// The game's one modal question: a message, a yes button and a no button. Its object is
// inactive while no question is open.
class Dialog : public pa::Component {
 public:
  pa::Handle<pa::Text> message;
  pa::Handle<pa::Image> button1;  // answers true
  pa::Handle<pa::Image> button2;  // answers false
  std::function<void(bool)> act = [](bool) {};

  // Shows `mes` and waits for a button; a second Open before the answer replaces both the
  // message and the handler.
  void Open(const std::string& mes, std::function<void(bool)> act);

  void Awake() override;

 private:
  void Answer(bool answer);
};
