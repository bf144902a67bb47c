#pragma once

// The game's data classes as the operators prepare them (arena-ctl init) and the embedded
// backend seeds them: keys and their kinds, class-level permissions, indexed keys.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/cloud/cloud_json.h"

namespace pa::cloud {

struct ClassSchema {
  std::string name;
  // Key → kind in the Parse schema's words: "String", "Number", "Boolean", "Pointer".
  struct Field {
    std::string key;
    std::string type;
    std::string targetClass;  // for pointers
  };
  std::vector<Field> fields;
  // Class-level permissions in the Parse form: {"find": {"*": true}, "create": {}, ...}.
  // An empty entry means: operators (master key) only.
  Json permissions;
  std::vector<std::string> indexedKeys;
  // When not empty, players (not operators) may change only these keys of an existing
  // object, and only downwards: the shared boss's hit points.
  std::vector<std::string> playerDecreaseOnly;
  // The key that names the owning user (records are looked up by it): a player sets it only
  // to their own user name, and owns at most one object of the class.
  std::string ownerNameKey = {};
  // Whole-number keys and the game's range for each; a player's write outside it is refused.
  struct Range {
    std::string key;
    std::int64_t min;
    std::int64_t max;
  };
  std::vector<Range> ranges = {};
  // Keys never stored below 0, whoever writes: a write that would go lower stores 0.
  std::vector<std::string> floorZero = {};
  // Pointer keys a player may set only to objects they may write themselves.
  std::vector<std::string> ownPointers = {};
  // Display-name keys and their longest length: a player's name follows the game's name rule.
  struct NameKey {
    std::string key;
    std::size_t limit;
  };
  std::vector<NameKey> names = {};

  const Field* FindField(const std::string& key) const {
    for (const auto& f : fields) {
      if (f.key == key) return &f;
    }
    return nullptr;
  }
  Json ToJson() const;
  static std::optional<ClassSchema> FromJson(const Json& json);
};

// "player", "item", "zonbi", "version", "eventboss".
const std::vector<ClassSchema>& GameClasses();

// Whether the permission entry `op` of `permissions` lets this caller through.
bool PermissionAllows(const Json& permissions, const std::string& op, const std::string& userId);

}  // namespace pa::cloud
