#pragma once

// The embedded backend's rules for a write, apart from how it is stored: who may write a
// class, who may change an object and how. Every rule the backend enforces on saves lives here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud.h"
#include "services/cloud/game_schema.h"
#include "services/cloud/save_plan.h"

namespace pa::cloud {

// Who writes: the signed-in player's user id (empty when anonymous), or an operator.
struct SaveCaller {
  const std::string& userId;
  bool master = false;
};

// An object as stored before the write; the defaults stand for one being created.
struct StoredObject {
  Json data = Json::object();
  std::optional<CloudAcl> acl;
  std::int64_t createdMs = 0;
};

// Whether the caller may create (empty objectId) or update objects of the class at all; asked
// before the stored object is read, so a refused caller learns nothing about it.
CloudError CheckSaveAllowed(const SaveCaller& caller, const ClassSchema& schema,
                            const SaveEntry& entry);

// Whether this write may change `stored` as `entry` asks: the object's access control, the keys
// players may only lower, new keys and the kinds of known ones. May adjust `entry`.
CloudError CheckSaveRules(const SaveCaller& caller, const ClassSchema& schema,
                          const StoredObject& stored, SaveEntry& entry);

// What the store looked up for the ownership rules of one entry.
struct OwnershipFacts {
  std::string userName;  // the caller's
  bool ownsOne = false;  // the caller already owns an object of the class (asked on creates)
  // Pointer keys of the entry that lead to objects the caller may not write, or to none.
  std::vector<std::string> foreignPointers;
};

// Whether a player may write this entry's owner name and pointers: records named after
// another user, a second record of one's own, and slots holding another player's objects are
// refused. Operators are not limited.
CloudError CheckOwnership(const SaveCaller& caller, const ClassSchema& schema,
                          const SaveEntry& entry, const OwnershipFacts& facts);

// Merges the entry's keys, increments and access control into `stored`; the increments' new
// values go to `result`. Fails on an increment of a non-integer key, `stored` then half merged.
CloudError ApplySave(const SaveEntry& entry, StoredObject& stored, SaveResult& result);

}  // namespace pa::cloud
