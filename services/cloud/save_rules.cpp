/*
 * Judges one entry of a save against its class's schema and the stored object, then merges it. The
 * checks return the first refusal they meet and read no storage: the caller passes in whatever
 * they need. CheckSaveRules may rewrite the entry, so ApplySave has to be given that same entry
 * afterwards, not an earlier copy. A master caller skips the permission, access control, range,
 * name and ownership rules, but still meets the field types and the floor at zero.
 */
#include "services/cloud/save_rules.h"

#include <algorithm>

#include "platform/display_name.h"

namespace pa::cloud {
namespace {

using Code = CloudError::Code;

CloudError Fail(Code code, std::string message) {
  return CloudError::Make(code, std::move(message));
}

// Whether a JSON value fits a schema field.
bool FitsField(const ClassSchema::Field& field, const Json& value) {
  // Null fits every type, so a declared key can be emptied; ApplySave counts such a key as 0 when
  // it is incremented later.
  if (value.is_null()) return true;
  if (field.type == "String") return value.is_string();
  if (field.type == "Number") return value.is_number();
  if (field.type == "Boolean") return value.is_boolean();
  if (field.type == "Pointer") {
    // is_object is tested first because value() throws on any other kind of JSON.
    return value.is_object() && value.value("__type", "") == "Pointer" &&
           value.value("className", "") == field.targetClass;
  }
  return false;
}

// The shared boss: players only take hit points off, the operators do the rest.
CloudError CheckDecreaseOnly(const ClassSchema& schema, const StoredObject& stored,
                             const SaveEntry& entry) {
  // Needs a class with at least one such key, since refused takes front(). The message names just
  // that first key, even when the class lists several.
  const auto& limited = schema.playerDecreaseOnly;
  auto isLimited = [&](const std::string& key) {
    return std::find(limited.begin(), limited.end(), key) != limited.end();
  };
  auto refused = [&] {
    return Fail(Code::AccessDenied,
                "players may only lower \"" + limited.front() + "\" of class " + entry.className);
  };
  for (const auto& [key, value] : entry.set.items()) {
    auto it = stored.data.find(key);
    // Whole numbers only: a fraction would stop every later increment of the shared boss.
    bool lower = value.is_number_integer() && it != stored.data.end() && it->is_number() &&
                 value.get<double>() <= it->get<double>();
    // With 500 stored, a set to 480 or 500 passes, while 501, 480.5 or a key without a stored
    // number is refused. One bad key refuses the whole entry.
    if (!isLimited(key) || !lower) return refused();
  }
  if (entry.acl) {
    return Fail(Code::AccessDenied, "players may not change who can write " + entry.className);
  }
  for (const auto& [key, amount] : entry.increments) {
    if (!isLimited(key) || amount > 0) return refused();
  }
  return CloudError::Ok();
}

// A key the class does not declare needs the "addField" permission.
CloudError CheckNewKey(const SaveCaller& caller, const ClassSchema& schema,
                       const std::string& key) {
  if (schema.FindField(key) || caller.master ||
      PermissionAllows(schema.permissions, "addField", caller.userId)) {
    return CloudError::Ok();
  }
  return Fail(Code::AccessDenied,
              "Permission denied for action addField on class " + schema.name + ".");
}

// A player's value of a ranged key, as the write leaves it, must stay in the game's range.
CloudError CheckRanges(const SaveCaller& caller, const ClassSchema& schema,
                       const StoredObject& stored, const SaveEntry& entry) {
  if (caller.master) return CloudError::Ok();
  for (const auto& range : schema.ranges) {
    std::optional<double> after;
    if (auto it = entry.set.find(range.key); it != entry.set.end() && it->is_number()) {
      after = it->get<double>();
    }
    if (auto inc = entry.increments.find(range.key); inc != entry.increments.end()) {
      auto it = stored.data.find(range.key);
      // A key that is missing or not a number counts as 0. With 95 stored and a range up to 100,
      // an increment of 5 passes, and one of 10 gives 105 and is refused.
      const double base = it != stored.data.end() && it->is_number() ? it->get<double>() : 0;
      after = base + static_cast<double>(inc->second);
    }
    // Without a number set or an increment there is nothing to judge; a set to null also ends
    // here.
    if (!after) continue;
    // The bounds come before the cast, because converting a double that the integer type cannot
    // hold is undefined. The cast drops the fraction: 2.5 becomes 2, differs from it and is
    // refused.
    if (*after < static_cast<double>(range.min) || *after > static_cast<double>(range.max) ||
        *after != static_cast<double>(static_cast<std::int64_t>(*after))) {
      return Fail(Code::InvalidInput, "\"" + range.key + "\" of class " + schema.name +
                                          " must be a whole number from " +
                                          std::to_string(range.min) + " to " +
                                          std::to_string(range.max));
    }
  }
  return CloudError::Ok();
}

// A player's display name follows the game's name rule, so every ranking can show it as is.
CloudError CheckNames(const SaveCaller& caller, const ClassSchema& schema, const SaveEntry& entry) {
  if (caller.master) return CloudError::Ok();
  for (const auto& name : schema.names) {
    auto it = entry.set.find(name.key);
    // A write that leaves the name out is fine. One that sends null is refused below, as null is
    // not a string.
    if (it == entry.set.end()) continue;
    const bool ok =
        it->is_string() &&
        CheckDisplayName(it->get<std::string>(), name.limit).problem == NameProblem::None;
    if (!ok) {
      return Fail(Code::InvalidInput, "\"" + name.key + "\" of class " + schema.name +
                                          " must be 1 to " + std::to_string(name.limit) +
                                          " characters, none of them a control or invisible one");
    }
  }
  return CloudError::Ok();
}

// Keys kept at 0 or above: a set below 0 stores 0, a decrement past what is left stops at 0
// (the boss falls, it does not go into debt).
void FloorAtZero(const ClassSchema& schema, const StoredObject& stored, SaveEntry& entry) {
  for (const auto& key : schema.floorZero) {
    if (auto it = entry.set.find(key);
        it != entry.set.end() && it->is_number() && it->get<double>() < 0) {
      *it = 0;
    }
    if (auto inc = entry.increments.find(key); inc != entry.increments.end()) {
      auto it = stored.data.find(key);
      const std::int64_t base =
          it != stored.data.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
      // With 30 stored, a decrement of 50 becomes -30 and leaves 0. The inner max is for a stored
      // negative: without it, a stored -5 would turn the decrement into a raise of 5.
      inc->second = std::max(inc->second, -std::max<std::int64_t>(base, 0));
    }
  }
}

}  // namespace

CloudError CheckOwnership(const SaveCaller& caller, const ClassSchema& schema,
                          const SaveEntry& entry, const OwnershipFacts& facts) {
  if (caller.master) return CloudError::Ok();
  if (!schema.ownerNameKey.empty()) {
    const auto owner = entry.set.find(schema.ownerNameKey);
    const bool own = owner != entry.set.end() && owner->is_string() &&
                     owner->get<std::string>() == facts.userName && !facts.userName.empty();
    // A create must carry the caller's own name. An update may leave the key out, but if it sends
    // one, that has to be the caller's too.
    if (entry.objectId.empty() ? !own : owner != entry.set.end() && !own) {
      return Fail(Code::AccessDenied, "\"" + schema.ownerNameKey + "\" of class " + schema.name +
                                          " must be the signed-in player's own user name");
    }
    if (entry.objectId.empty() && facts.ownsOne) {
      return Fail(Code::AccessDenied,
                  "this account already has its object of class " + schema.name);
    }
  }
  if (!facts.foreignPointers.empty()) {
    return Fail(Code::AccessDenied, "\"" + facts.foreignPointers.front() + "\" of class " +
                                        schema.name + " must point to the player's own object");
  }
  return CloudError::Ok();
}

CloudError CheckSaveAllowed(const SaveCaller& caller, const ClassSchema& schema,
                            const SaveEntry& entry) {
  std::string op = entry.objectId.empty() ? "create" : "update";
  if (caller.master || PermissionAllows(schema.permissions, op, caller.userId)) {
    return CloudError::Ok();
  }
  return Fail(Code::AccessDenied,
              "Permission denied for action " + op + " on class " + entry.className + ".");
}

CloudError CheckSaveRules(const SaveCaller& caller, const ClassSchema& schema,
                          const StoredObject& stored, SaveEntry& entry) {
  bool isNew = entry.objectId.empty();
  if (!caller.master && stored.acl && !stored.acl->CanWrite(caller.userId)) {
    return Fail(Code::AccessDenied, "Object not found.");
  }
  // Creates are exempt: with nothing stored yet, CheckDecreaseOnly would refuse every key they
  // set.
  if (!caller.master && !isNew && !schema.playerDecreaseOnly.empty()) {
    if (auto e = CheckDecreaseOnly(schema, stored, entry)) return e;
  }
  for (const auto& [key, value] : entry.set.items()) {
    if (auto e = CheckNewKey(caller, schema, key)) return e;
    // An undeclared key that CheckNewKey let through has no field here, so a value of any kind is
    // accepted for it.
    const auto* field = schema.FindField(key);
    if (field && !FitsField(*field, value)) {
      return Fail(Code::InvalidInput,
                  "key \"" + key + "\" of class " + entry.className + " must be " + field->type);
    }
  }
  for (const auto& [key, amount] : entry.increments) {
    if (auto e = CheckNewKey(caller, schema, key)) return e;
  }
  if (auto e = CheckRanges(caller, schema, stored, entry)) return e;
  if (auto e = CheckNames(caller, schema, entry)) return e;
  // This comes after the range check, which so judges the numbers as asked: a player's set to -3
  // on a key ranged from 0 is refused, not stored as 0.
  FloorAtZero(schema, stored, entry);
  return CloudError::Ok();
}

CloudError ApplySave(const SaveEntry& entry, StoredObject& stored, SaveResult& result) {
  auto& data = stored.data;
  for (const auto& [key, value] : entry.set.items())
    data[key] = value;
  for (const auto& [key, amount] : entry.increments) {
    auto it = data.find(key);
    std::int64_t base = 0;
    if (it != data.end() && !it->is_null()) {
      if (!it->is_number_integer()) {
        return Fail(Code::InvalidInput, "cannot increment non-integer key \"" + key + "\"");
      }
      base = it->get<std::int64_t>();
    }
    data[key] = base + amount;
    // The result carries the new total, not the amount, since others may have changed the key
    // after the client last read it.
    result.incremented[key] = base + amount;
  }
  // An entry without access control leaves the stored one in place.
  if (entry.acl) stored.acl = entry.acl;
  return CloudError::Ok();
}

}  // namespace pa::cloud
