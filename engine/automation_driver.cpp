/*
 * Runs a text script against the live game, one line at a time. Run reads the lines and passes
 * them to Execute, which splits a line into words, finds the command in the DriverCommands() table
 * and calls its handler with a fresh DriverCall. Through that call the handler reads its
 * arguments, looks up objects and steps frames until a condition holds. A failing handler leaves
 * its reason and exit code in the call by way of Fail or Usage; Execute prints them and Run stops
 * at that line.
 */
#include "engine/automation_driver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>
#include <vector>

#include "engine/world.h"

namespace pa {

using A = ComponentAccess;

// A quote opens a quoted word only at the start of a word: a"b c" gives the words a"b and c". A
// closing quote ends the word even without a blank after it, so "a b"c gives a b and c.
bool SplitDriverLine(const std::string& line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    if (i >= line.size()) break;
    std::string w;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        // The character after a backslash is taken as it stands, so \n inside quotes is the letter
        // n and not a line break.
        if (c == '\\' && i < line.size()) {
          w += line[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          w += c;
        }
      }
      if (!closed) {
        error = "unclosed quote";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t')
        w += line[i++];
    }
    words.push_back(std::move(w));
  }
  return true;
}

namespace {

// The whole word must be used up: 12x parses as 12 but stops before the end and is refused, as are
// an empty word, a leading plus and a number that overflows int.
bool ParseInt(const std::string& s, int& v) {
  const char* e = s.data() + s.size();
  auto r = std::from_chars(s.data(), e, v);
  return r.ec == std::errc() && r.ptr == e;
}

// The first active object, parents before children, whose value `name` reads `wanted`.
GameObject* FindByValue(GameObject* o, std::string_view name, std::string_view wanted) {
  // An inactive object ends the search of its whole subtree, since nothing below it can be active
  // in the hierarchy.
  if (!o->activeInHierarchy() || A::Destroying(*o)) return nullptr;
  if (Inspector::ReadValue(*o, name) == wanted) return o;
  Transform* t = o->transform();
  for (int i = 0; i < t->childCount(); ++i)
    if (GameObject* found = FindByValue(t->GetChild(i)->gameObject(), name, wanted)) return found;
  return nullptr;
}

}  // namespace

GameObject* DriverCall::Resolve(const std::string& path) {
  World& w = TheWorld();
  std::string_view p = path;
  if (p.starts_with('@')) {
    // Only the first equals sign separates, so a value may contain more of them: @Name=a=b looks
    // for Name reading a=b.
    const auto equals = p.find('=');
    if (equals == std::string_view::npos) return nullptr;
    for (const auto& s : w.scenes)
      for (GameObject* root : s.roots)
        if (GameObject* o = FindByValue(root, p.substr(1, equals - 1), p.substr(equals + 1)))
          return o;
    return nullptr;
  }
  if (!p.empty() && p.front() == '/') p.remove_prefix(1);
  const auto slash = p.find('/');
  const std::string_view rootName = p.substr(0, slash);
  std::vector<const SceneRecord*> order;
  if (const SceneRecord* a = w.FindScene(w.activeScene)) order.push_back(a);
  for (const auto& s : w.scenes)
    if (s.id != w.activeScene && !s.persistent) order.push_back(&s);
  for (const auto& s : w.scenes)
    if (s.persistent) order.push_back(&s);
  for (const SceneRecord* s : order)
    for (GameObject* root : s->roots) {
      if (root->name() != rootName || A::Destroying(*root)) continue;
      if (slash == std::string_view::npos) return root;
      // A root with the right name but without the rest of the path doesn't end the search; later
      // roots of the same name are still tried.
      if (Transform* t = root->transform()->Find(p.substr(slash + 1))) return t->gameObject();
    }
  return nullptr;
}

bool DriverCall::Fail(std::string why) {
  failure_ = std::move(why);
  exitCode_ = 1;
  return false;
}

bool DriverCall::Usage() {
  failure_ = "usage: " + std::string(usage_);
  exitCode_ = 2;
  return false;
}

bool DriverCall::ParseNumber(const std::string& s, double& v) {
  const char* e = s.data() + s.size();
  auto r = std::from_chars(s.data(), e, v);
  // from_chars also accepts inf and nan, so the finite test is needed to keep them out of times
  // and distances.
  return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

bool DriverCall::Number(std::size_t index, double& value) const {
  return index < count() && ParseNumber(words[index], value);
}

bool DriverCall::Int(std::size_t index, int& value) const {
  return index < count() && ParseInt(words[index], value);
}

bool DriverCall::Timeout(std::size_t index, double& seconds) const {
  seconds = 0;
  return index >= count() || Number(index, seconds);
}

bool DriverCall::WaitFor(double seconds, const std::function<bool()>& done) {
  const World& w = TheWorld();
  const double end = w.time + seconds;
  // The condition is tested before the clock and the quit flag, so a timeout of 0 means one check
  // without a frame, and waiting for the quit itself can succeed. The small tolerance spares an
  // extra frame when summed frame times fall just short of the end.
  while (!done()) {
    if (w.time + 1e-6 >= end || runtime.quitRequested()) return false;
    runtime.PacedStep();
  }
  return true;
}

GameObject* DriverCall::Element(const std::string& path) {
  GameObject* o = Resolve(path);
  if (!o) Fail("no object at " + path);
  return o;
}

bool DriverCall::Centre(GameObject* object, Vector2& centre) {
  if (!object->activeInHierarchy()) return Fail(object->name() + " is not active");
  auto* rt = dynamic_cast<RectTransform*>(object->transform());
  if (!rt) return Fail(object->name() + " is not a UI element");
  LayoutCanvases();
  centre = rt->screenRect().center();
  return true;
}

int AutomationDriver::Run(std::istream& script) {
  std::string line;
  int number = 0;
  while (std::getline(script, line)) {
    ++number;
    // getline leaves the carriage return of a CRLF line, which would otherwise become part of the
    // last word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    int code = 0;
    const bool ok = Execute(line, number, code);
    // Line by line, so whoever watches a run (a test pacing several players) sees each result
    // as it happens.
    out_.flush();
    if (!ok) return code;
  }
  out_.flush();
  return 0;
}

bool AutomationDriver::Execute(const std::string& line, int lineNumber, int& exitCode) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] == '#') return true;
  auto failed = [&](const std::string& why, int code) {
    out_ << "fail line " << lineNumber << ": " << line.substr(first) << ": " << why << '\n';
    exitCode = code;
    return false;
  };

  std::vector<std::string> words;
  std::string error;
  if (!SplitDriverLine(line, words, error)) return failed(error, 2);
  // At least one word exists here: the line has a character that is not blank, so the split gave a
  // word or failed.
  const std::string& name = words[0];
  const auto commands = DriverCommands();
  const auto command = std::find_if(commands.begin(), commands.end(),
                                    [&](const DriverCommand& c) { return c.name == name; });
  const bool known = command != commands.end();
  // Checked ahead of the unknown-command test, so after a quit even a misspelled command reports
  // the quit with code 1 rather than 2.
  if (runtime_.quitRequested() && !(known && command->afterQuit))
    return failed("the application has quit", 1);
  if (!known) return failed("unknown command " + name, 2);
  // The words move into the call here, which is why the failure report quotes the original line
  // instead.
  DriverCall call(runtime_, out_, command->usage, std::move(words));
  if (command->run(call)) return true;
  return failed(call.failure(), call.exitCode());
}

}  // namespace pa
