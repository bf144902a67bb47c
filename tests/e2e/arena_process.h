#pragma once

// One headless arena player as the end-to-end tests run them side by side: its own data
// folder, its own script, its output in a file, ended by the test if it outlives its time.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace pa::e2e {

class ArenaProcess {
 public:
  // Starts `arena --headless --script SCRIPT --data-dir DIR` with the extra arguments. A
  // `listening` player reads its script from the test instead (`Send` adds commands): once
  // through them it waits for more, and no frame runs, so nothing happens in the game until
  // the test says what comes next.
  ArenaProcess(const std::filesystem::path& dataDir, const std::string& script,
               std::vector<std::string> args, bool listening = false);
  ~ArenaProcess();
  ArenaProcess(const ArenaProcess&) = delete;
  ArenaProcess& operator=(const ArenaProcess&) = delete;

  // The exit code, or -1 when it had to be killed after `limit` or died by a signal.
  int Wait(std::chrono::seconds limit);
  // SIGKILL: the player's phone dies without a word, mid-game.
  void Kill();
  // More commands for a listening player; false when it no longer listens.
  bool Send(const std::string& commands);
  // Everything it printed so far: the driver's lines and the game's log.
  std::string Output() const;
  bool Printed(const std::string& needle) const {
    return Output().find(needle) != std::string::npos;
  }

 private:
  pid_t pid_ = -1;
  int commands_ = -1;  // the listening player's script, from the test's end
  std::filesystem::path output_;
};

// A first start's script: through the title and the name entry to the menu scene, uncovered.
inline std::string FirstStartToMenu(const std::string& name) {
  return "expect-scene title 5\n"
         "tap Canvas/Screen\n"
         "tap Canvas/Screen\n"
         "expect-scene create 15\n"
         "expect-active AppManager/LoadCanvas/Raycast false 5\n"
         "type Canvas/NameField " +
         name +
         "\n"
         "expect-scene setting 15\n"
         "expect-active AppManager/LoadCanvas/Raycast false 15\n";
}

// A fresh folder under the system's temporary one, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace pa::e2e
