#pragma once

// A preference store in memory for tests and benchmarks, which can be told to refuse writes.

#include <map>
#include <string>

#include "platform/prefs.h"

namespace pa::testing {

class MemoryPrefs : public pa::PreferenceStore {
 public:
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override {
    auto it = values.find(std::string(key));
    return it == values.end() ? std::string(defaultValue) : it->second;
  }
  bool HasKey(std::string_view key) const override { return values.count(std::string(key)) > 0; }
  pa::PrefsStatus SetString(std::string_view key, std::string_view value) override {
    if (refuseWrites) return pa::PrefsStatus::StorageError("disk full");
    values[std::string(key)] = std::string(value);
    return {};
  }
  pa::PrefsStatus DeleteKey(std::string_view key) override {
    if (refuseWrites) return pa::PrefsStatus::StorageError("disk full");
    values.erase(std::string(key));
    return {};
  }
  pa::PrefsStatus DeleteAll() override {
    if (refuseWrites) return pa::PrefsStatus::StorageError("disk full");
    values.clear();
    return {};
  }
  pa::PrefsStatus Save() override { return {}; }
  std::string KeptAside() const override { return keptAside; }

  std::map<std::string, std::string> values;
  bool refuseWrites = false;
  std::string keptAside;  // as if a damaged file had been moved aside at start
};

}  // namespace pa::testing
