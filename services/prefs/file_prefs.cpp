#include "services/prefs/file_prefs.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

namespace pa {
namespace {

// Bumped when the layout of the file changes; a reader refuses a layout it does not know.
constexpr int kFormat = 1;
constexpr const char* kFileName = "prefs.json";
constexpr const char* kTempPrefix = "prefs.json.tmp-";

std::string Errno(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Writes all of `data` to `fd`, riding out short writes and signals.
bool WriteAll(int fd, const std::string& data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// The rename is durable only once the folder's entry is on disk too.
void SyncFolder(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

FilePrefs::FilePrefs(std::filesystem::path dataDir)
    : dir_(std::move(dataDir)), file_(dir_ / kFileName) {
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
  return Store(std::move(next));
}

PrefsStatus FilePrefs::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return PrefsStatus::Ok();
  Values next = values_;
  next.erase(std::string(key));
  return Store(std::move(next));
}

PrefsStatus FilePrefs::DeleteAll() {
  return Store({});
}

PrefsStatus FilePrefs::Save() {
  return Store(values_);
}

void FilePrefs::Load() {
  std::error_code ec;
  // A writer killed between its temp file and the rename leaves the temp file behind. Another
  // game running on the same folder may be writing its own right now: leave those.
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kTempPrefix)) continue;
    const pid_t writer = static_cast<pid_t>(std::atol(name.c_str() + std::strlen(kTempPrefix)));
    const bool alive =
        writer > 0 && writer != ::getpid() && (::kill(writer, 0) == 0 || errno == EPERM);
    if (!alive) std::filesystem::remove(entry.path(), ec);
  }

  auto status = std::filesystem::status(file_, ec);
  if (!std::filesystem::exists(status)) return;
  std::ifstream in;
  if (std::filesystem::is_regular_file(status)) in.open(file_, std::ios::binary);
  if (!in.is_open()) {
    // Left where it is and never replaced: it may hold the player's account.
    unreadable_ = true;
    spdlog::error("prefs: cannot read {}; starting empty, writes refused", file_.string());
    return;
  }
  std::stringstream text;
  text << in.rdbuf();
  in.close();

  std::string problem;
  Values loaded;
  try {
    auto doc = nlohmann::json::parse(text.str());
    if (!doc.is_object()) {
      problem = "not a JSON object";
    } else if (!doc.contains("format") || doc["format"] != kFormat) {
      problem = "unknown format";
    } else if (!doc.contains("values") || !doc["values"].is_object()) {
      problem = "no \"values\" object";
    } else {
      for (const auto& [key, value] : doc["values"].items()) {
        if (!value.is_string()) {
          problem = "value of \"" + key + "\" is not a string";
          break;
        }
        loaded.emplace(key, value.get<std::string>());
      }
    }
  } catch (const nlohmann::json::exception& e) {
    problem = e.what();
  }
  if (problem.empty()) {
    values_ = std::move(loaded);
    return;
  }

  // Keep the broken file for a look later, under a name nothing else uses.
  auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  std::filesystem::path aside;
  for (int n = 0;; ++n) {
    aside = dir_ / (std::string(kFileName) + ".corrupt-" + std::to_string(stamp) +
                    (n ? "-" + std::to_string(n) : ""));
    if (!std::filesystem::exists(aside, ec)) break;
  }
  std::filesystem::rename(file_, aside, ec);
  if (ec) {
    spdlog::warn("prefs: {} is corrupt ({}) and could not be moved aside ({}); starting empty",
                 file_.string(), problem, ec.message());
  } else {
    keptAside_ = aside.filename().string();
    spdlog::warn("prefs: {} is corrupt ({}); moved to {}, starting empty", file_.string(), problem,
                 keptAside_);
  }
}

PrefsStatus FilePrefs::Store(Values next) {
  // The rename would replace a file that is there but could not be read (another user's, a
  // folder), and what it held with it.
  if (unreadable_) return Fail(file_.string() + " could not be read at start; left as it is");
  nlohmann::json doc = {{"format", kFormat}, {"values", nlohmann::json::object()}};
  for (const auto& [key, value] : next)
    doc["values"][key] = value;
  std::string text;
  try {
    text = doc.dump(2) + "\n";
  } catch (const nlohmann::json::exception& e) {
    // Bytes that are not UTF-8 cannot go into the file; say so rather than store half.
    return Fail(std::string("value cannot be stored: ") + e.what());
  }

  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec) return Fail("cannot create folder " + dir_.string() + ": " + ec.message());

  auto temp = dir_ / (kTempPrefix + std::to_string(::getpid()));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return Fail(Errno(("open " + temp.string()).c_str()));
  bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  std::string why = written ? "" : Errno(("write " + temp.string()).c_str());
  if (::close(fd) != 0 && written) {
    written = false;
    why = Errno(("close " + temp.string()).c_str());
  }
  if (!written) {
    std::filesystem::remove(temp, ec);
    return Fail(why);
  }
  if (::rename(temp.c_str(), file_.c_str()) != 0) {
    why = Errno(("rename to " + file_.string()).c_str());
    std::filesystem::remove(temp, ec);
    return Fail(why);
  }
  SyncFolder(dir_);
  values_ = std::move(next);
  return PrefsStatus::Ok();
}

PrefsStatus FilePrefs::Fail(std::string why) {
  spdlog::error("prefs: write refused: {}", why);
  return PrefsStatus::StorageError(std::move(why));
}

}  // namespace pa
