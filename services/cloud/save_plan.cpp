/*
 * Turns a graph of linked cloud objects into an ordered list of writes, and later puts the results
 * back into the objects. BuildSavePlan checks the changed values, then walks the graph children
 * first, so a new child's entry precedes that of the object pointing at it. Such a pointer carries
 * the entry's index until ResolvePending swaps in the object id. ApplySaveResults matches by
 * position, so results must keep the plan's order.
 */
#include "services/cloud/save_plan.h"

#include <unordered_map>

#include "platform/access/cloud_object_access.h"
#include "services/cloud/cloud_checks.h"

namespace pa::cloud {
namespace {

enum class Mark { Visiting, Done };

struct Builder {
  SavePlan& plan;
  std::unordered_map<const CloudObject*, Mark> marks;
  std::unordered_map<const CloudObject*, std::size_t> entryOf;

  CloudError Visit(const CloudObjectPtr& object) {
    auto [it, fresh] = marks.try_emplace(object.get(), Mark::Visiting);
    // Meeting an object whose own visit is still running means a cycle. That fails only for a new
    // object, which has no id to point at yet; a stored one is referenced by its id. A finished
    // object is skipped, so a shared child is planned once.
    if (!fresh) {
      if (it->second == Mark::Visiting && object->isNew()) {
        return CloudError::Make(CloudError::Code::InvalidInput,
                                "new objects of class \"" + object->className() +
                                    "\" point at each other; save one of them first");
      }
      return CloudError::Ok();
    }
    // The count includes the object just marked, and unchanged objects too, as they are also
    // visited.
    if (marks.size() > CloudLimits::kMaxObjectsPerSave) {
      return CloudError::Make(CloudError::Code::InvalidInput,
                              "a save may carry at most " +
                                  std::to_string(CloudLimits::kMaxObjectsPerSave) + " objects");
    }
    if (auto e = CheckClassName(object->className())) return e;
    for (const auto& [key, value] : object->fields()) {
      if (auto* child = std::get_if<CloudObjectPtr>(&value); child && *child) {
        if (auto e = Visit(*child)) return e;
      }
    }
    it->second = Mark::Done;
    if (object->isDirty()) Add(object);
    return CloudError::Ok();
  }

  void Add(const CloudObjectPtr& object) {
    SaveEntry entry;
    entry.className = object->className();
    entry.objectId = object->objectId();
    const auto& increments = object->pendingIncrements();
    for (const auto& key : object->dirtyKeys()) {
      // An incremented key travels as an amount in entry.increments, so it must not also be sent
      // as a plain value.
      if (increments.count(key)) continue;
      entry.set[key] = Encode(object->Get(key));
      entry.sentKeys.insert(key);
    }
    // A new object is sent whole, so keys set before any save are not lost.
    if (object->isNew()) {
      for (const auto& [key, value] : object->fields()) {
        if (increments.count(key) || entry.set.contains(key)) continue;
        entry.set[key] = Encode(value);
        entry.sentKeys.insert(key);
      }
    }
    entry.increments = increments;
    if (object->aclDirty() || (object->isNew() && object->acl())) {
      entry.acl = *object->acl();
      entry.sentAcl = true;
    }
    // The size before the push is the index this entry will get; entries and objects grow together
    // and share it.
    entryOf[object.get()] = plan.entries.size();
    plan.entries.push_back(std::move(entry));
    plan.objects.push_back(object);
  }

  Json Encode(const CloudValue& value) {
    // A pointer to a new child planned as entry 0 is written with "__entry": 0 in place of an
    // object id.
    if (auto* child = std::get_if<CloudObjectPtr>(&value); child && *child && (*child)->isNew()) {
      return {{"__type", "Pointer"},
              {"className", (*child)->className()},
              {"__entry", entryOf.at(child->get())}};
    }
    return EncodeValue(value);
  }
};

}  // namespace

CloudError BuildSavePlan(const CloudObjectPtr& root, SavePlan& plan) {
  if (!root) return CloudError::Make(CloudError::Code::InvalidInput, "save of no object");
  // It travels in a request header and a table: letters, digits and dashes only.
  const std::string& writeId = root->writeId();
  if (writeId.size() > CloudLimits::kMaxNameLength ||
      writeId.find_first_not_of(
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") != std::string::npos) {
    return CloudError::Make(CloudError::Code::InvalidInput, "malformed write id");
  }
  // Check every changed key before anything is planned, so a bad one sends nothing.
  std::vector<const CloudObject*> stack{root.get()};
  std::unordered_map<const CloudObject*, bool> seen;
  while (!stack.empty()) {
    const CloudObject* object = stack.back();
    stack.pop_back();
    if (!seen.emplace(object, true).second) continue;
    for (const auto& [key, value] : object->fields()) {
      // Unchanged fields of a stored object are not sent, so they go unchecked, but their children
      // are still followed.
      bool changed = object->isNew() || object->dirtyKeys().count(key) ||
                     object->pendingIncrements().count(key);
      if (changed) {
        if (auto e = CheckKey(key)) return e;
        if (auto e = CheckValue(key, value)) return e;
      }
      if (auto* child = std::get_if<CloudObjectPtr>(&value); child && *child) {
        stack.push_back(child->get());
      }
    }
    if (seen.size() > CloudLimits::kMaxObjectsPerSave + 1) break;  // Visit reports it
  }
  Builder builder{plan, {}, {}};
  if (auto e = builder.Visit(root)) {
    // Children may already have been added when a later object fails, so the partial plan is
    // dropped.
    plan = {};
    return e;
  }
  if (!plan.entries.empty()) plan.writeId = root->writeId();
  return CloudError::Ok();
}

// Looks only at the top-level values, where Encode puts its placeholders. The results of the
// entries pointed at must already be present; an index past the end gives an empty id.
void ResolvePending(Json& set, const std::vector<SaveResult>& results) {
  for (auto& [key, value] : set.items()) {
    if (!value.is_object() || !value.contains("__entry")) continue;
    std::size_t index = value["__entry"].get<std::size_t>();
    value.erase("__entry");
    value["objectId"] = index < results.size() ? results[index].objectId : std::string();
  }
}

void ApplySaveResults(SavePlan& plan, const std::vector<SaveResult>& results) {
  // Objects beyond the last result are left untouched and keep their write id.
  for (std::size_t i = 0; i < plan.objects.size() && i < results.size(); ++i) {
    CloudObject& object = *plan.objects[i];
    const SaveEntry& entry = plan.entries[i];
    const SaveResult& result = results[i];
    CloudObjectAccess::Stored stored{result.objectId, std::nullopt, std::nullopt};
    // A time of 0 counts as not given and stays nullopt.
    if (result.createdMs) stored.createdAt = TimePoint(result.createdMs);
    if (result.updatedMs) stored.updatedAt = TimePoint(result.updatedMs);
    CloudObjectAccess::SetStored(object, stored);
    object.SetWriteId({});
    auto sentIncrements = entry.increments;
    CloudObjectAccess::MarkSaved(object, entry.sentKeys, sentIncrements, entry.sentAcl);
    // Increments made while the save was on its way stay pending on top of the new value.
    for (const auto& [key, value] : result.incremented) {
      // If the result says 15 and 2 is still pending, the field becomes 17.
      auto pending = object.pendingIncrements().find(key);
      std::int64_t extra = pending == object.pendingIncrements().end() ? 0 : pending->second;
      CloudObjectAccess::SetField(object, key, value + extra);
    }
  }
}

}  // namespace pa::cloud
