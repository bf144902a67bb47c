#include "game/ui/dialog.h"

#include <cassert>
#include <utility>

#include "game/ui/touch_event_sender.h"

using Lattice::Input::InputExtensions;
using Lattice::Input::TouchEventArgs;

void Dialog::Awake() {
  pa::Handle<Dialog> self(this);
  auto bind = [self](pa::Image* button, bool answer) {
    if (!button) return;
    if (auto* sender = InputExtensions::OnTouchEvent(button))
      sender->clickEvent.Add([self, answer](TouchEventArgs) {
        if (Dialog* d = self.get()) d->Answer(answer);
      });
  };
  bind(button1.get(), true);
  bind(button2.get(), false);
}

void Dialog::Open(const std::string& mes, std::function<void(bool)> act_) {
  assert(act_ && "Dialog::Open needs an answer handler");
  if (pa::Text* text = message.get()) text->SetText(mes);
  // Without a handler the buttons must still close the dialog, not fail on the click.
  act = act_ ? std::move(act_) : [](bool) {};
  gameObject()->SetActive(true);
}

void Dialog::Answer(bool answer) {
  // A release can still arrive after the dialog closed; only an open question is answered.
  if (!gameObject()->activeInHierarchy()) return;
  // The handler may open the next question, which replaces `act` while it runs.
  std::function<void(bool)> handler = act;
  handler(answer);
  gameObject()->SetActive(false);
}
