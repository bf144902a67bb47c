#pragma once

// One headless arena player as the end-to-end tests run them, alone or side by side: its own
// data folder, its own script, its output in a file, ended by the test if it outlives its time.
// Every test that starts arena starts it here.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace pa::e2e {

// How a player's run starts, past its data folder and its script.
struct ArenaOptions {
  std::vector<std::string> args{};  // after --headless, --script and --data-dir
  std::vector<std::string> env{};   // NAME=VALUE, over the helper's own (no ad is ever ready)
  // A command the run goes through, e.g. setpriv to play as another user.
  std::vector<std::string> launcher{};
  // Where the script and the output are kept; the data folder when empty.
  std::filesystem::path files{};
  // The script comes from the test (`Send` adds commands): once through them the player waits
  // for more, and no frame runs, so nothing happens in the game until the test says what comes
  // next.
  bool listening = false;
};

class ArenaProcess {
 public:
  // Starts `arena --headless --script SCRIPT --data-dir DIR` as the options say.
  ArenaProcess(const std::filesystem::path& dataDir, const std::string& script,
               ArenaOptions options);
  ArenaProcess(const std::filesystem::path& dataDir, const std::string& script,
               std::vector<std::string> args, bool listening = false);
  ~ArenaProcess();
  ArenaProcess(const ArenaProcess&) = delete;
  ArenaProcess& operator=(const ArenaProcess&) = delete;

  // The exit code, or -1 when it had to be killed after `limit` or died by a signal.
  int Wait(std::chrono::seconds limit);
  // A listening player's script ends: it plays what it has and stops; then its exit code, as
  // Wait gives it.
  int Finish(std::chrono::seconds limit);
  // SIGKILL: the player's phone dies without a word, mid-game.
  void Kill();
  // More commands for a listening player; false when it no longer listens.
  bool Send(const std::string& commands);
  // Everything it printed so far: the driver's lines and the game's log.
  std::string Output() const;
  bool Printed(const std::string& needle) const {
    return Output().find(needle) != std::string::npos;
  }
  // How often `needle` was printed so far.
  int Count(const std::string& needle) const;
  // True once `needle` has been printed `count` times; false when `limit` passes first or the
  // run ends short of it.
  bool WaitFor(const std::string& needle, std::chrono::seconds limit, int count = 1);

 private:
  std::unique_ptr<pa::testing::ChildProcess> child_;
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
