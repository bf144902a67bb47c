#pragma once

// A program a test starts: its command line, its environment, its standard streams, and a
// deadline on every wait, so a program that hangs fails its test instead of holding the suite.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pa::testing {

class ChildProcess {
 public:
  // The child's standard streams; -1 keeps the test's own.
  struct Streams {
    int in = -1;
    int out = -1;
    int err = -1;
  };

  // Starts `argv` (argv[0] found on the PATH when it names no folder) with `env`, NAME=VALUE
  // each, over the test's environment (a later setting of a name wins). Running() is false
  // when it could not start.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               Streams streams);
  // Kills a child still running: a test that fails half-way leaves nothing behind.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Running() const { return pid_ > 0; }
  // True once it has ended; Wait then answers at once.
  bool Ended();
  // The exit code, or -1 when it died by a signal or was killed on reaching `limit`.
  int Wait(std::chrono::milliseconds limit);
  void Signal(int signal);
  // SIGKILL: the program vanishes without a word.
  void Kill();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;  // as waitpid gave it, once it ended by itself
};

// Runs `argv` to its end within `limit` and reads its standard output (and its errors too with
// `withErrors`) into `output`; the exit code, or -1 when it died by a signal, could not start or
// was killed on reaching `limit`.
int RunAndCapture(const std::vector<std::string>& argv, std::string& output,
                  std::chrono::milliseconds limit, bool withErrors = false);

}  // namespace pa::testing
