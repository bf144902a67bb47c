#pragma once

// Field values, access control and times in the JSON forms of the Parse REST API. The
// embedded store keeps its objects in the same forms, so both backends read alike.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/cloud.h"

namespace pa::cloud {

using Json = nlohmann::json;

// A pointer is written by its object's id; the caller resolves pointers to objects not
// saved yet.
Json EncodeValue(const CloudValue& value);
// Nullopt for JSON that is none of our kinds (an array, a date, a file, ...).
std::optional<CloudValue> DecodeValue(const Json& json);

Json EncodeAcl(const CloudAcl& acl);
std::optional<CloudAcl> DecodeAcl(const Json& json);

std::int64_t NowMs();
std::string IsoTime(std::int64_t ms);
std::optional<std::int64_t> ParseIsoTime(const std::string& iso);
inline CloudObject::Clock::time_point TimePoint(std::int64_t ms) {
  return CloudObject::Clock::time_point(std::chrono::milliseconds(ms));
}

// Fills `object` from a JSON object of stored fields (the backend's own keys are read into
// its id, times and ACL). False when the JSON is not an object.
bool FillObject(CloudObject& object, const Json& fields);

}  // namespace pa::cloud
