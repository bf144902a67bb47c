/*
 * Joins the touch panel's sender to the Axis event: a drag passes on the pointer's movement, a
 * release passes on zero.
 */
#include "game/ui/cross_platform_input_manager.h"

#include "game/ui/touch_event_sender.h"

using Lattice::Input::InputExtensions;
using Lattice::Input::TouchEventArgs;

void CrossPlatformInputManager::Awake() {
  Lattice::Input::TouchEventSender* sender = InputExtensions::OnTouchEvent(touchPanel.get());
  if (!sender) return;
  // The handlers hold a handle instead of this, since the sender can outlive the manager; the
  // handle then reads as null and the report is dropped.
  pa::Handle<CrossPlatformInputManager> self(this);
  sender->dragEvent.Add([self](TouchEventArgs e) {
    if (CrossPlatformInputManager* panel = self) panel->Axis(e.pointerEventData->delta());
  });
  sender->upEvent.Add([self](TouchEventArgs) {
    if (CrossPlatformInputManager* panel = self) panel->Axis(pa::Vector2::zero());
  });
}
