#pragma once

// The operators' settings for every player: the client version allowed to play and the
// experience rate, read from the backend class "version" on every sign-in.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cloud.h"

// Made with std::make_shared: a request keeps its record alive until it answers.
class VersionData : public std::enable_shared_from_this<VersionData> {
 public:
  pa::CloudObjectPtr cloudObject;
  std::string android;
  // The other store build's versions: "ios" split at every comma, empty pieces kept.
  std::vector<std::string> ios;
  // Experience rate in percent; 100 is the normal rate.
  int exp = 0;

  // The callback runs once, later, with true when the record was read.
  void Request(std::function<void(bool)> callback);

  static std::vector<std::string> Split(const std::string& text, char separator);
};
