#pragma once

// The automation driver: runs a script against the live game, one command per line, one
// result line per command. The grammar is documented in README.md ("Automation driver"), whose
// command table mirrors DriverCommands() (a test holds the two together).

#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime.h"

namespace pa {

class GameObject;

// One command being run: its words and what a handler needs to answer it.
class DriverCall {
 public:
  DriverCall(Runtime& runtime, std::ostream& out, std::string_view usage,
             std::vector<std::string> words)
      : runtime(runtime), out(out), words(std::move(words)), usage_(usage) {}

  Runtime& runtime;
  std::ostream& out;                     // the handler prints its own "ok ..." line here
  const std::vector<std::string> words;  // words[0] is the command's name

  std::size_t count() const { return words.size(); }
  const std::string& operator[](std::size_t index) const { return words[index]; }

  // The two ways a command fails; both return false for `return call.Fail(...)`.
  bool Fail(std::string why);  // the command or expectation failed: exit code 1
  bool Usage();                // the line does not parse: exit code 2, with the usage
  const std::string& failure() const { return failure_; }
  int exitCode() const { return exitCode_; }

  // The word at `index` as a finite number or an integer; false when it is not one.
  bool Number(std::size_t index, double& value) const;
  bool Int(std::size_t index, int& value) const;
  // Any word as a finite number.
  static bool ParseNumber(const std::string& word, double& value);
  // A TIMEOUT word at `index` (absent reads as 0); false when it is not a number.
  bool Timeout(std::size_t index, double& seconds) const;
  // Frames until `done` holds or `seconds` of game time have passed; false on time-out or quit.
  bool WaitFor(double seconds, const std::function<bool()>& done);
  // The object at an object path from its scene's root, active or not: the active scene
  // first, then the other loaded scenes, then the objects that survive loads. A path
  // "@NAME=VALUE" names the first active object whose inspector value NAME reads VALUE
  // (e.g. "@Name=Alice"). Null if none.
  static GameObject* Resolve(const std::string& path);
  // The same, or a failure naming the path.
  GameObject* Element(const std::string& path);
  // The screen centre of an active UI element, or a failure saying why there is none.
  bool Centre(GameObject* object, Vector2& centre);

 private:
  std::string_view usage_;
  std::string failure_;
  int exitCode_ = 0;
};

struct DriverCommand {
  std::string_view name;
  std::string_view usage;  // the command and its arguments, e.g. "tap PATH"
  std::string_view what;   // what it does, one line, as README.md's table says it
  bool (*run)(DriverCall& call);
  // Whether it runs once the game has asked to quit (every other command then fails).
  bool afterQuit = false;
};

// A script line's words: split on blanks, a "quoted word" keeps its blanks (\" and \\ escape
// inside quotes). False, with `error` saying why, when a quote is left open.
bool SplitDriverLine(const std::string& line, std::vector<std::string>& words, std::string& error);

// Every command of the driver, in the order README.md lists them.
std::span<const DriverCommand> DriverCommands();
// The command table as text: usage, then what the command does.
void PrintDriverCommands(std::ostream& out);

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
