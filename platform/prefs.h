#pragma once

// The player's preference store: strings by key, kept on the device between runs.

#include <string>
#include <string_view>
#include <utility>

#include "platform/services.h"

namespace pa {

// The outcome of a write. A refused write changed nothing, in memory or on disk.
struct PrefsStatus {
  bool ok = true;
  std::string error;  // why the store refused, for the log; empty when ok

  explicit operator bool() const { return ok; }
  static PrefsStatus Ok() { return {}; }
  static PrefsStatus StorageError(std::string why) { return {false, std::move(why)}; }
};

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  // The stored string, or `defaultValue` when the key is absent.
  virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) const = 0;
  virtual bool HasKey(std::string_view key) const = 0;

  // Every write is on disk when it returns; there is nothing left to flush.
  [[nodiscard]] virtual PrefsStatus SetString(std::string_view key, std::string_view value) = 0;
  [[nodiscard]] virtual PrefsStatus DeleteKey(std::string_view key) = 0;
  [[nodiscard]] virtual PrefsStatus DeleteAll() = 0;
  // Writes the current contents again (for a caller that wants a last word before quitting).
  [[nodiscard]] virtual PrefsStatus Save() = 0;
  // The file this store moved aside at start because it could not be read (its name in the
  // player's data folder); the store then started empty. Empty when there was none.
  virtual std::string KeptAside() const { return {}; }
};

}  // namespace pa
