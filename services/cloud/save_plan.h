#pragma once

// What one save sends: the changed objects reachable from the saved one, children first, each
// with its changed keys, pending increments and new access control. Built on the main thread;
// the backend's worker reads only the plain data, never the objects themselves.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cloud.h"
#include "services/cloud/cloud_json.h"

namespace pa::cloud {

struct SaveEntry {
  std::string className;
  std::string objectId;  // empty: created by this save
  // Changed keys in their JSON forms. A pointer to an object created earlier in the same
  // save carries "__entry": its index in the plan, resolved by ResolvePending.
  Json set = Json::object();
  std::map<std::string, std::int64_t, std::less<>> increments;
  std::optional<CloudAcl> acl;

  // What to mark as saved afterwards.
  std::set<std::string, std::less<>> sentKeys;
  bool sentAcl = false;
};

struct SaveResult {
  std::string objectId;
  std::int64_t createdMs = 0;
  std::int64_t updatedMs = 0;
  std::map<std::string, std::int64_t> incremented;  // the backend's values after the save
};

struct SavePlan {
  std::vector<SaveEntry> entries;       // children first, the saved object last
  std::vector<CloudObjectPtr> objects;  // main thread only, parallel to entries
  std::string writeId;                  // the saved object's, if it names its write
};

// Fails with InvalidInput (nothing to send) on a bad class, key or value, on new objects that
// point at each other, or when the save would carry too many objects.
CloudError BuildSavePlan(const CloudObjectPtr& root, SavePlan& plan);

// Replaces "__entry" pointers in `set` with the ids of the entries already saved.
void ResolvePending(Json& set, const std::vector<SaveResult>& results);

// On the main thread, after a successful save: ids, times, increments' values, changes sent.
void ApplySaveResults(SavePlan& plan, const std::vector<SaveResult>& results);

}  // namespace pa::cloud
