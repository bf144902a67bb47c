/*
 * Keeps two sets of callbacks, one for registration results and one for notification payloads, and
 * calls them in the order they were added. Both sets draw ids from one counter, so an id names a
 * single handler across the two.
 */
#pragma once

// The push listeners of one backend, called from its Pump(). A handler may remove itself (or
// add another) while being called.

#include <map>
#include <optional>
#include <string>

#include "platform/cloud.h"

namespace pa::cloud {

class PushEvents {
 public:
  int AddRegistration(CloudBackend::RegistrationHandler handler) {
    registration_[++lastId_] = std::move(handler);
    return lastId_;
  }
  int AddNotification(CloudBackend::NotificationHandler handler) {
    notification_[++lastId_] = std::move(handler);
    return lastId_;
  }
  void Remove(int id) {
    registration_.erase(id);
    notification_.erase(id);
  }
  bool HasRegistrationHandlers() const { return !registration_.empty(); }
  bool HasNotificationHandlers() const { return !notification_.empty(); }
  void Registered(const std::optional<std::string>& error) {
    // The loop runs over a copy, so a handler may change the map; the count check skips one
    // removed earlier in the round.
    auto handlers = registration_;
    for (auto& [id, handler] : handlers) {
      if (registration_.count(id)) handler(error);
    }
  }
  void Notified(const std::string& payload) {
    auto handlers = notification_;
    for (auto& [id, handler] : handlers) {
      if (notification_.count(id)) handler(payload);
    }
  }

 private:
  int lastId_ = 0;
  std::map<int, CloudBackend::RegistrationHandler> registration_;
  std::map<int, CloudBackend::NotificationHandler> notification_;
};

}  // namespace pa::cloud
