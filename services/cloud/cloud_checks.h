#pragma once

// Checks every backend applies before a request leaves the main thread, so bad input fails the
// same way on each of them and nothing is written.

#include <string>
#include <string_view>

#include "platform/cloud.h"

namespace pa::cloud {

// A class or key name: [A-Za-z_][A-Za-z0-9_]*, at most CloudLimits::kMaxNameLength long.
bool IsValidName(std::string_view name);
bool IsValidUtf8(std::string_view text);
// Keys the backend owns; a client may not set them.
bool IsReservedKey(std::string_view key);

CloudError CheckClassName(std::string_view className);
CloudError CheckKey(std::string_view key);
// A field value: sizes, UTF-8, finite numbers, pointers to saved objects of a valid class.
CloudError CheckValue(std::string_view key, const CloudValue& value);
CloudError CheckQuery(const CloudQuery& query);
CloudError CheckCredentials(std::string_view userName, std::string_view password);

}  // namespace pa::cloud
