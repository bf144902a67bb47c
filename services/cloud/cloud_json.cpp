/*
 * Translates between the game's cloud types and their JSON forms, in both directions. EncodeValue
 * and DecodeValue handle single field values, EncodeAcl and DecodeAcl access rights, IsoTime and
 * ParseIsoTime times. FillObject ties the decoders together: it walks a stored row, sends each key
 * to the decoder it needs and writes the results into a CloudObject through CloudObjectAccess.
 * Decoders answer nullopt for JSON they do not take, and the caller decides whether to skip it.
 */
#include "services/cloud/cloud_json.h"

#include <cstdio>
#include <ctime>

#include "platform/access/cloud_object_access.h"
#include "services/cloud/cloud_checks.h"

namespace pa::cloud {

Json EncodeValue(const CloudValue& value) {
  struct Visitor {
    Json operator()(std::monostate) const { return nullptr; }
    Json operator()(const std::string& s) const { return s; }
    Json operator()(std::int64_t i) const { return i; }
    Json operator()(double d) const { return d; }
    Json operator()(bool b) const { return b; }
    Json operator()(const CloudObjectPtr& p) const {
      if (!p) return nullptr;
      return {{"__type", "Pointer"}, {"className", p->className()}, {"objectId", p->objectId()}};
    }
  };
  return std::visit(Visitor{}, value);
}

// A JSON null gives a CloudValue holding nothing, which is a real result; nullopt means the JSON
// has no matching kind. Callers must keep the two apart.
std::optional<CloudValue> DecodeValue(const Json& json) {
  switch (json.type()) {
    case Json::value_t::null:
      return CloudValue{};
    case Json::value_t::string:
      return CloudValue(json.get<std::string>());
    case Json::value_t::boolean:
      return CloudValue(json.get<bool>());
    case Json::value_t::number_integer:
      return CloudValue(json.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
      auto u = json.get<std::uint64_t>();
      // The JSON library stores parsed integers without a minus sign as unsigned, so an ordinary 5
      // comes this way and becomes an int64. Only values above INT64_MAX, such as
      // 9223372036854775808, turn into a double, which may round them.
      if (u > static_cast<std::uint64_t>(INT64_MAX)) return CloudValue(static_cast<double>(u));
      return CloudValue(static_cast<std::int64_t>(u));
    }
    case Json::value_t::number_float:
      return CloudValue(json.get<double>());
    case Json::value_t::object: {
      auto type = json.find("__type");
      if (type == json.end() || *type != "Pointer") return std::nullopt;
      auto cls = json.find("className");
      auto id = json.find("objectId");
      if (cls == json.end() || id == json.end() || !cls->is_string() || !id->is_string()) {
        return std::nullopt;
      }
      auto className = cls->get<std::string>();
      auto objectId = id->get<std::string>();
      // Uses IsValidName and not CheckClassName, so a pointer to a class with a leading underscore
      // is still read.
      if (!IsValidName(className) || objectId.empty() || objectId.size() > 64) return std::nullopt;
      return CloudValue(CloudObject::WithoutData(className, objectId));
    }
    default:
      return std::nullopt;
  }
}

Json EncodeAcl(const CloudAcl& acl) {
  // Starts as an object so that an ACL granting nothing becomes {} and not null, which DecodeAcl
  // would refuse. Only granted rights are written: public read plus writer "u1" gives
  // {"*":{"read":true},"u1":{"write":true}}.
  Json out = Json::object();
  if (acl.publicRead) out["*"]["read"] = true;
  if (acl.publicWrite) out["*"]["write"] = true;
  for (const auto& id : acl.readers)
    out[id]["read"] = true;
  for (const auto& id : acl.writers)
    out[id]["write"] = true;
  return out;
}

std::optional<CloudAcl> DecodeAcl(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  CloudAcl acl;
  for (const auto& [who, rights] : json.items()) {
    // One malformed entry rejects the whole ACL, so no half-read set of rights is returned.
    if (!rights.is_object()) return std::nullopt;
    bool read = rights.value("read", false) == true;
    bool write = rights.value("write", false) == true;
    if (who == "*") {
      acl.publicRead = read;
      acl.publicWrite = write;
    } else if (who.starts_with("role:")) {
      continue;  // roles are not used by the game
    } else {
      if (read) acl.readers.insert(who);
      if (write) acl.writers.insert(who);
    }
  }
  return acl;
}

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string IsoTime(std::int64_t ms) {
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  // Breaks the time down in UTC, as the closing Z promises; 1500 ms gives
  // 1970-01-01T00:00:01.500Z.
  gmtime_r(&seconds, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>((ms % 1000 + 1000) % 1000));
  return buf;
}

std::optional<std::int64_t> ParseIsoTime(const std::string& iso) {
  std::tm tm{};
  int ms = 0;
  int n = std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &tm.tm_year, &tm.tm_mon,
                      &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &ms);
  // Six conversions cover the date down to the second; the milliseconds may be missing and then
  // stay 0.
  if (n < 6) return std::nullopt;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  // timegm reads the fields as UTC whatever the machine's time zone, matching gmtime_r in IsoTime;
  // mktime would shift the result by the local offset.
  std::time_t seconds = timegm(&tm);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(seconds) * 1000 + ms;
}

bool FillObject(CloudObject& object, const Json& fields) {
  if (!fields.is_object()) return false;
  CloudObjectAccess::Stored stored;
  for (const auto& [key, value] : fields.items()) {
    if (key == "objectId") {
      if (value.is_string()) stored.objectId = value.get<std::string>();
    } else if (key == "createdAt" || key == "updatedAt") {
      if (!value.is_string()) continue;
      if (auto ms = ParseIsoTime(value.get<std::string>())) {
        (key == "createdAt" ? stored.createdAt : stored.updatedAt) = TimePoint(*ms);
      }
    } else if (key == "ACL") {
      // An ACL that cannot be decoded is passed on as nullopt, not as an ACL without rights.
      CloudObjectAccess::SetAcl(object, DecodeAcl(value));
    } else if (IsValidName(key) && !IsReservedKey(key)) {
      // Kinds the game never stores (arrays, dates, files) are left out rather than guessed.
      if (auto decoded = DecodeValue(value))
        CloudObjectAccess::SetField(object, key, std::move(*decoded));
    }
  }
  // The id and times may come in any order among the keys, so they are gathered first and handed
  // over together.
  CloudObjectAccess::SetStored(object, stored);
  return true;
}

}  // namespace pa::cloud
