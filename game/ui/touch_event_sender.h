#pragma once

// How every screen receives the touches of its elements: the sender sits on a UI element and
// forwards the engine's pointer notifications to the game's handlers.

#include <functional>
#include <vector>

#include "platform/engine.h"

namespace Lattice::Input {

class TouchEventArgs {
 public:
  explicit TouchEventArgs(pa::PointerEventData& data) : pointerEventData(&data) {}

  // The notification as the engine gave it.
  pa::PointerEventData* pointerEventData;
};

// Multicast: handlers run in the order added; removing one takes off the most recent equal one.
using TouchEvent = pa::Event<TouchEventArgs>;
using TouchEventHnadler = TouchEvent::Handler;

class TouchEventSender : public pa::Component,
                         public pa::IPointerDownHandler,
                         public pa::IPointerUpHandler,
                         public pa::IDragHandler {
 public:
  TouchEventSender();

  TouchEvent downEvent;
  // Raised on release, after clickEvent.
  TouchEvent upEvent;
  TouchEvent dragEvent;
  // Raised on every release of a pointer pressed on the element: there is no click test, so a
  // long press or a drag that ends elsewhere is a click too.
  TouchEvent clickEvent;
  // Change of the two tracked fingers' distance, current minus press, in screen pixels.
  std::function<void(float)> pinchEvent;
  // The pointers pressed on this element, at most two.
  std::vector<pa::PointerEventData*> touchData;

  void OnPointerDown(pa::PointerEventData& eventData) override;
  void OnPointerUp(pa::PointerEventData& eventData) override;
  void OnDrag(pa::PointerEventData& eventData) override;
};

class InputExtensions {
 public:
  // The sender on the element's object, added when there is none; null when the element (or
  // its object) no longer exists.
  static TouchEventSender* OnTouchEvent(pa::Component* uiBehaviour);
  static TouchEventSender* OnTouchEvent(pa::RectTransform* rectTransform);

 private:
  template <class T>
  static T* GetOrAddComponent(pa::GameObject* gameObject) {
    if (T* found = gameObject->GetComponent<T>()) return found;
    return gameObject->AddComponent<T>();
  }
};

}  // namespace Lattice::Input
