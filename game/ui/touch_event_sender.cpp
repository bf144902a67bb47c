#include "game/ui/touch_event_sender.h"

namespace Lattice::Input {

TouchEventSender::TouchEventSender() : pa::Component(false) {
  // Each event starts with a handler that does nothing, so raising one never needs a check.
  downEvent.Add([](TouchEventArgs) {});
  upEvent.Add([](TouchEventArgs) {});
  dragEvent.Add([](TouchEventArgs) {});
  clickEvent.Add([](TouchEventArgs) {});
  pinchEvent = [](float) {};
}

void TouchEventSender::OnPointerDown(pa::PointerEventData& eventData) {
  if (touchData.empty() ||
      (touchData.size() == 1 && touchData.front()->pointerId() != eventData.pointerId())) {
    touchData.push_back(&eventData);
  }
  downEvent.Invoke(TouchEventArgs(eventData));
}

void TouchEventSender::OnPointerUp(pa::PointerEventData& eventData) {
  clickEvent.Invoke(TouchEventArgs(eventData));
  // The first release forgets both fingers, whichever was lifted.
  touchData.clear();
  upEvent.Invoke(TouchEventArgs(eventData));
}

void TouchEventSender::OnDrag(pa::PointerEventData& eventData) {
  if (touchData.size() == 1) {
    dragEvent.Invoke(TouchEventArgs(eventData));
  } else if (touchData.size() == 2) {
    const pa::PointerEventData& a = *touchData[0];
    const pa::PointerEventData& b = *touchData[1];
    const float pressDistance = pa::Vector2::Distance(a.pressPosition(), b.pressPosition());
    const float currentDistance = pa::Vector2::Distance(a.position(), b.position());
    pinchEvent(currentDistance - pressDistance);
  }
}

TouchEventSender* InputExtensions::OnTouchEvent(pa::Component* uiBehaviour) {
  // Callers hold elements through handles, which read as null once the element is destroyed.
  if (!uiBehaviour || !uiBehaviour->gameObject()) return nullptr;
  return GetOrAddComponent<TouchEventSender>(uiBehaviour->gameObject());
}

TouchEventSender* InputExtensions::OnTouchEvent(pa::RectTransform* rectTransform) {
  return OnTouchEvent(static_cast<pa::Component*>(rectTransform));
}

}  // namespace Lattice::Input
