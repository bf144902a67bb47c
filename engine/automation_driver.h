#pragma once

// The automation driver: runs a script against the live game, one command per line, one
// result line per command. The grammar is documented in README.md ("Automation driver").

#include <iosfwd>
#include <string>

#include "engine/runtime.h"

namespace pa {

class AutomationDriver {
 public:
  AutomationDriver(Runtime& runtime, std::ostream& out) : runtime_(runtime), out_(out) {}

  // 0 when every command succeeded; 1 at the first failed command or expectation; 2 for a
  // line that does not parse.
  int Run(std::istream& script);

  // One line; false when it failed (the reason is printed).
  bool Execute(const std::string& line, int lineNumber, int& exitCode);

 private:
  Runtime& runtime_;
  std::ostream& out_;
};

}  // namespace pa
