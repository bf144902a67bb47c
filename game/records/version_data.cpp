/*
 * Reads the shared settings record from the backend and copies its fields into the object. Request
 * queries the class without a condition, takes the first record found and reports through the
 * callback, while Split turns the comma-separated field into a list. A failed or empty answer
 * leaves the earlier values as they were.
 */
#include "game/records/version_data.h"

#include "platform/engine.h"

std::vector<std::string> VersionData::Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type end = text.find(separator, start);
    if (end == std::string::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    // Searching resumes just past the separator, so "1.0,,1.2" gives "1.0", "" and "1.2", and an
    // empty text gives one empty piece.
    start = end + 1;
  }
}

void VersionData::Request(std::function<void(bool)> callback) {
  // The request keeps the record alive, even when its owner drops it meanwhile.
  pa::Cloud().Find(pa::CloudQuery("version"), [self = shared_from_this(), callback](
                                                  const pa::CloudError& error,
                                                  std::vector<pa::CloudObjectPtr> found) {
    if (error || found.empty()) {
      pa::Debug::Log("version data 失敗" + (error ? ": " + error.message : std::string()));
      if (callback) callback(false);
      return;
    }
    self->cloudObject = found.front();
    self->android = self->cloudObject->GetString("android");
    self->ios = Split(self->cloudObject->GetString("ios"), ',');
    self->exp = self->cloudObject->GetInt("exp");
    pa::Debug::Log(self->android);
    if (callback) callback(true);
  });
}
