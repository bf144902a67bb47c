#pragma once

// For cloud backend implementations (and test fakes of one) only; game code never includes
// it: what a completed save, fetch or query tells an object.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/cloud.h"

namespace pa {

struct CloudObjectAccess {
  struct Stored {
    std::string objectId;
    std::optional<CloudObject::Clock::time_point> createdAt, updatedAt;
  };
  static void SetStored(CloudObject& object, const Stored& stored) {
    if (!stored.objectId.empty()) object.objectId_ = stored.objectId;
    if (stored.createdAt) object.createdAt_ = stored.createdAt;
    if (stored.updatedAt) object.updatedAt_ = stored.updatedAt;
  }
  static void SetField(CloudObject& object, const std::string& key, CloudValue value) {
    object.fields_[key] = std::move(value);
  }
  static void SetAcl(CloudObject& object, std::optional<CloudAcl> acl) {
    object.acl_ = std::move(acl);
  }
  static void ClearFields(CloudObject& object) { object.fields_.clear(); }
  // Forgets what was sent: the keys and increments a save carried; anything changed again
  // since then stays marked for the next save.
  static void MarkSaved(CloudObject& object, const std::set<std::string, std::less<>>& sentKeys,
                        const std::map<std::string, std::int64_t, std::less<>>& sentIncrements,
                        bool sentAcl) {
    for (const auto& k : sentKeys)
      object.dirty_.erase(k);
    for (const auto& [k, amount] : sentIncrements) {
      auto it = object.increments_.find(k);
      if (it == object.increments_.end()) continue;
      it->second -= amount;
      if (it->second == 0) object.increments_.erase(it);
    }
    if (sentAcl) object.aclDirty_ = false;
  }
  static void ClearChanges(CloudObject& object) {
    object.dirty_.clear();
    object.increments_.clear();
    object.aclDirty_ = false;
  }
};

}  // namespace pa
