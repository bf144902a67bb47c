#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "platform/prefs.h"

namespace pa {

// The preference store as one JSON file, "prefs.json", in the player's data folder. Each write
// replaces the file atomically (temp file, fsync, rename), so a crash leaves the old or the new
// contents. A file that does not parse is moved aside ("prefs.json.corrupt-<time>") with a
// warning and the store starts empty. A file that is there but cannot be read (another
// user's, a folder) is left alone: the store starts empty and refuses every write.
class FilePrefs : public PreferenceStore {
 public:
  explicit FilePrefs(std::filesystem::path dataDir);

  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
  bool HasKey(std::string_view key) const override;
  PrefsStatus SetString(std::string_view key, std::string_view value) override;
  PrefsStatus DeleteKey(std::string_view key) override;
  PrefsStatus DeleteAll() override;
  PrefsStatus Save() override;

  std::string KeptAside() const override { return keptAside_; }

  const std::filesystem::path& FilePath() const { return file_; }
  // Whether the file was there at start but could not be read; every write is then refused.
  bool Unreadable() const { return unreadable_; }

 private:
  using Values = std::map<std::string, std::string, std::less<>>;

  void Load();
  PrefsStatus Store(Values next);
  static PrefsStatus Fail(std::string why);

  std::filesystem::path dir_;
  std::filesystem::path file_;
  Values values_;
  std::string keptAside_;
  bool unreadable_ = false;
};

}  // namespace pa
