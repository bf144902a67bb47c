/*
 * Listens for the cloud backend's registration and notification events and writes a log line for
 * each. Awake lets the first instance survive scene loads and sends later ones to destruction;
 * OnEnable and OnDisable add and remove the two handlers together, with listening_ keeping
 * additions and removals matched.
 */
#include "game/account/push_object.h"

#include "platform/cloud.h"
#include "platform/services.h"

void PushObject::Awake() {
  if (_isInitialized) {
    duplicate_ = true;
    pa::Object::Destroy(gameObject());
    return;
  }
  _isInitialized = true;
  pa::Object::DontDestroyOnLoad(gameObject());
}

void PushObject::OnEnable() {
  // Destruction waits for the end of the frame; a copy must not hear an event before then.
  if (duplicate_ || listening_) return;
  listening_ = true;
  // The handlers capture a handle and not the bare pointer, so an event that arrives once the
  // component is gone finds null and does nothing.
  pa::Handle<PushObject> self(this);
  registrationHandler_ =
      pa::Cloud().AddRegistrationHandler([self](const std::optional<std::string>& error) {
        if (PushObject* push = self.get()) push->OnRegistration(error);
      });
  notificationHandler_ = pa::Cloud().AddNotificationHandler([self](const std::string& payload) {
    if (PushObject* push = self.get()) push->OnNotificationReceived(payload);
  });
}

void PushObject::OnDisable() {
  if (!listening_) return;
  listening_ = false;
  pa::Cloud().RemoveHandler(registrationHandler_);
  pa::Cloud().RemoveHandler(notificationHandler_);
}

void PushObject::OnRegistration(const std::optional<std::string>& errorMessage) {
  if (!errorMessage) {
    pa::Debug::Log("OnRegistrationSucceeded");
  } else {
    pa::Debug::Log("OnRegistrationFailed:" + *errorMessage);
  }
}

void PushObject::OnNotificationReceived(const std::string&) {
  pa::Debug::Log("OnNotificationReceived");
}
