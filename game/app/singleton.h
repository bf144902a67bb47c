#pragma once

#include "platform/engine.h"

// Base of a component type of which a scene holds one. Instance() finds and caches the first
// active component of the type; it never creates one and never removes duplicates, so the
// component must be in a loaded scene before anyone asks for it.
template <class T>
class Singleton : public pa::Component {
 public:
  static T* Instance() {
    T* cached = instance_.get();
    if (!cached) {
      cached = pa::Object::FindObjectOfType<T>();
      instance_ = cached;
    }
    return cached;
  }

 private:
  // A handle, so a destroyed instance reads as empty and the next call searches again.
  static inline pa::Handle<T> instance_;
};
