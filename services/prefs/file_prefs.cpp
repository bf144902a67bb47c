#include "services/prefs/file_prefs.h"

namespace pa {

FilePrefs::FilePrefs(std::filesystem::path dataDir)
    : dir_(std::move(dataDir)), file_(dir_ / "prefs.json") {
  Load();
}

std::string FilePrefs::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string(defaultValue) : it->second;
}

bool FilePrefs::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

PrefsStatus FilePrefs::SetString(std::string_view key, std::string_view value) {
  Values next = values_;
  next[std::string(key)] = std::string(value);
  return Store(next);
}

PrefsStatus FilePrefs::DeleteKey(std::string_view key) {
  Values next = values_;
  if (auto it = next.find(key); it != next.end()) next.erase(it);
  return Store(next);
}

PrefsStatus FilePrefs::DeleteAll() {
  return Store({});
}

PrefsStatus FilePrefs::Save() {
  return Store(values_);
}

void FilePrefs::Load() {}

PrefsStatus FilePrefs::Store(const Values& values) {
  values_ = values;
  return PrefsStatus::Ok();
}

}  // namespace pa
