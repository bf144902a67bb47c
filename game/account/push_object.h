#pragma once

#include <optional>
#include <string>

#include "platform/engine.h"

// The game's listener for the cloud backend's push events. The first one made lives for the
// whole run; a later copy (its scene loaded again) removes itself, so each event is logged once.
// It only logs: nothing is shown and no game state changes.
class PushObject : public pa::Component {
 public:
  // An instance has claimed the role; never cleared.
  static inline bool _isInitialized = false;

  void OnRegistration(const std::optional<std::string>& errorMessage);
  void OnNotificationReceived(const std::string& payload);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  // A later copy: it is on its way out and listens to nothing meanwhile.
  bool duplicate_ = false;
  bool listening_ = false;
  int registrationHandler_ = 0;
  int notificationHandler_ = 0;
};
