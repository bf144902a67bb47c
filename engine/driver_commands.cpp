// The automation driver's commands: one handler each, and the table that names them. A new
// command is a handler and a row here, and a row in README.md's table.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "engine/automation_driver.h"
#include "engine/world.h"

namespace pa {

namespace {

using A = ComponentAccess;

// Every pointer command uses this one id, so a press and a release on separate script lines act as
// the same finger.
constexpr int kDriverPointer = 0;
// This default and the push step below are also written out as 5 and 12 in the command table's
// descriptions, so change them together.
constexpr int kDefaultDragSteps = 5;
constexpr float kPushStep = 12;  // pixels a pushing finger moves per frame

// What an element shows: its own text or text entry, else the first text below it.
std::optional<std::string> ShownText(GameObject* o) {
  // The order matters for a text entry, whose typed text and placeholder are labels below it:
  // asking the entry first makes an empty one read as an empty string instead of some child's
  // words. No value at all means that none of the three was found.
  if (auto* t = o->GetComponent<Text>()) return t->text();
  if (auto* f = o->GetComponent<InputField>()) return f->text();
  if (auto* t = o->GetComponentInChildren<Text>(true)) return t->text();
  return std::nullopt;
}

// Walks depth first, parents before children. The count is shared by the whole recursion and by
// every root, so the caller ends up with the total. Indentation is two blanks more than twice the
// depth: 2 for a root, 4 for its children.
void DumpObject(std::ostream& out, GameObject* o, int depth, int& count) {
  ++count;
  out << std::string(static_cast<std::size_t>(depth) * 2 + 2, ' ') << o->name();
  if (!o->activeSelf()) out << " (inactive)";
  out << " :";
  for (std::size_t i = 0; i < o->componentCount(); ++i) {
    Component* c = o->GetComponentAt(i);
    out << (i ? ", " : " ") << TypeName(*c);
    // The transform is left out of the enabled test, so it is never marked as disabled.
    if (c != o->transform() && !c->enabled()) out << " (disabled)";
  }
  out << '\n';
  Transform* t = o->transform();
  for (int i = 0; i < t->childCount(); ++i)
    DumpObject(out, t->GetChild(i)->gameObject(), depth + 1, count);
}

int FramesFor(double seconds) {
  // Rounds to the nearest frame but never below one: at 60 frames a second, 0.5 gives 30 and 0
  // gives 1. Commands that take seconds therefore always let the game run.
  return std::max(1, static_cast<int>(std::lround(seconds * TheWorld().targetFrameRate)));
}

bool Wait(DriverCall& c) {
  double s = 0;
  if (c.count() != 2 || !c.Number(1, s) || s < 0) return c.Usage();
  c.runtime.StepFrames(FramesFor(s));
  c.out << "ok wait " << c[1] << '\n';
  return true;
}

bool Frames(DriverCall& c) {
  int f = 0;
  // Unlike wait 0, which still runs one frame, frames 0 is accepted and asks for none.
  if (c.count() != 2 || !c.Int(1, f) || f < 0) return c.Usage();
  c.runtime.StepFrames(f);
  c.out << "ok frames " << f << '\n';
  return true;
}

bool Seed(DriverCall& c) {
  int seed = 0;
  if (c.count() != 2 || !c.Int(1, seed)) return c.Usage();
  Random::InitState(seed);
  c.out << "ok seed " << seed << '\n';
  return true;
}

// tap, press and release: the pointer goes down, up, or both, at the element's centre.
bool Pointer(DriverCall& c, bool down, bool up) {
  if (c.count() != 2) return c.Usage();
  GameObject* o = c.Element(c[1]);
  Vector2 centre;
  // Element and Centre have already recorded why they failed, so returning false is enough. The
  // null test must come first because Centre uses the object at once.
  if (!o || !c.Centre(o, centre)) return false;
  // Down and up each get a frame of their own, so a tap takes two frames and the game sees the
  // pressed state between them. The centre is measured once, before the first frame, so the finger
  // lifts where it went down even if the element has moved meanwhile.
  if (down) {
    c.runtime.input().PointerDown(kDriverPointer, centre);
    c.runtime.PacedStep();
  }
  if (up) {
    c.runtime.input().PointerUp(kDriverPointer, centre);
    c.runtime.PacedStep();
  }
  c.out << "ok " << c[0] << ' ' << c[1] << '\n';
  return true;
}

bool Drag(DriverCall& c) {
  const std::size_t n = c.count();
  double dx = 0, dy = 0;
  int steps = kDefaultDragSteps;
  // The step count is read only when a fifth word is present; otherwise the default stands. Fewer
  // than one step is refused, which also keeps the division below from dividing by zero.
  if ((n != 4 && n != 5) || !c.Number(2, dx) || !c.Number(3, dy) ||
      (n == 5 && (!c.Int(4, steps) || steps < 1)))
    return c.Usage();
  GameObject* o = c.Element(c[1]);
  Vector2 centre;
  if (!o || !c.Centre(o, centre)) return false;
  c.runtime.input().PointerDown(kDriverPointer, centre);
  c.runtime.PacedStep();
  Vector2 p = centre;
  for (int i = 1; i <= steps; ++i) {
    // Each point is worked out from the centre instead of added to the last one, so rounding
    // doesn't build up and the final move lands on the full offset. With DX 100 and 5 steps the
    // finger is at 20, 40, 60, 80 and 100. The whole drag takes steps + 2 frames, here 7.
    p = centre + Vector2(static_cast<float>(dx), static_cast<float>(dy)) *
                     (static_cast<float>(i) / static_cast<float>(steps));
    c.runtime.input().PointerMove(kDriverPointer, p);
    c.runtime.PacedStep();
  }
  // Lifted at the last point reached, so the release adds no movement of its own.
  c.runtime.input().PointerUp(kDriverPointer, p);
  c.runtime.PacedStep();
  c.out << "ok drag " << c[1] << ' ' << c[2] << ' ' << c[3] << ' ' << steps << '\n';
  return true;
}

// A finger kept down at `at` for that many seconds of frames, then lifted.
void HoldAt(DriverCall& c, Vector2 at, double seconds) {
  // The press and the lift add a frame each to the time held: one second at 60 frames a second
  // takes 62 frames.
  c.runtime.input().PointerDown(kDriverPointer, at);
  c.runtime.PacedStep();
  c.runtime.StepFrames(FramesFor(seconds));
  c.runtime.input().PointerUp(kDriverPointer, at);
  c.runtime.PacedStep();
}

bool Hold(DriverCall& c) {
  double s = 0;
  if (c.count() != 3 || !c.Number(2, s) || s < 0) return c.Usage();
  GameObject* o = c.Element(c[1]);
  Vector2 centre;
  if (!o || !c.Centre(o, centre)) return false;
  HoldAt(c, centre, s);
  c.out << "ok hold " << c[1] << ' ' << c[2] << '\n';
  return true;
}

bool HoldPoint(DriverCall& c) {
  // Only the seconds are held to a range. The coordinates go straight to the pointer and no object
  // is looked up, so this works where no element has a path or a centre.
  double x = 0, y = 0, s = 0;
  if (c.count() != 4 || !c.Number(1, x) || !c.Number(2, y) || !c.Number(3, s) || s < 0)
    return c.Usage();
  HoldAt(c, {static_cast<float>(x), static_cast<float>(y)}, s);
  c.out << "ok hold-at " << c[1] << ' ' << c[2] << ' ' << c[3] << '\n';
  return true;
}

// A finger that keeps moving the same way: a movement panel reads every drag report as a step,
// and a finger at rest reports nothing.
bool Push(DriverCall& c) {
  // DX and DY give only a direction; their length is dropped when the vector is normalised. For 3
  // 4 the direction is (0.6, 0.8) and the finger moves 7.2 pixels across and 9.6 up each frame.
  // Both being zero is refused because it leaves no direction to follow.
  double dx = 0, dy = 0, s = 0;
  if (c.count() != 5 || !c.Number(2, dx) || !c.Number(3, dy) || !c.Number(4, s) || s < 0 ||
      (dx == 0 && dy == 0))
    return c.Usage();
  GameObject* o = c.Element(c[1]);
  Vector2 at;
  if (!o || !c.Centre(o, at)) return false;
  // Past the drag threshold in one frame, so the first frame moves too.
  const Vector2 step =
      Vector2(static_cast<float>(dx), static_cast<float>(dy)).normalized() * kPushStep;
  c.runtime.input().PointerDown(kDriverPointer, at);
  c.runtime.PacedStep();
  for (int i = FramesFor(s); i > 0; --i) {
    // The position adds up and is not held inside the element or the screen: one second at 60
    // frames a second carries the finger 720 pixels from the centre. Choose the duration with that
    // in mind.
    at += step;
    c.runtime.input().PointerMove(kDriverPointer, at);
    c.runtime.PacedStep();
  }
  c.runtime.input().PointerUp(kDriverPointer, at);
  c.runtime.PacedStep();
  c.out << "ok push " << c[1] << ' ' << c[2] << ' ' << c[3] << ' ' << c[4] << '\n';
  return true;
}

// Prints an object's value at the end of every frame it changed in, stamped with the system's
// monotonic clock, which every process of the machine shares: two runs' traces line up, so a
// benchmark can time a move from one player's screen to another's.
class ValueTrace : public Component {
 public:
  std::string path;
  std::string name;
  // Trace fills these fields right after adding the component, before any frame can run
  // LateUpdate. The stream is borrowed and must outlive the component, which survives scene loads.
  std::ostream* out = nullptr;

  void LateUpdate() override {
    // Looked up again every frame and not kept, so the trace follows the path to a new object
    // after a scene load and shows (no object) in between.
    GameObject* o = DriverCall::Resolve(path);
    const std::optional<std::string> v = o ? Inspector::ReadValue(*o, name) : std::nullopt;
    const std::string shown = o ? v.value_or("(no value)") : "(no object)";
    // The flag is needed for the first frame: last_ starts empty, so a value that is itself empty
    // would otherwise never be printed.
    if (printed_ && shown == last_) return;
    printed_ = true;
    last_ = shown;
    const auto at = std::chrono::duration<double, std::milli>(
        std::chrono::steady_clock::now().time_since_epoch());
    *out << "trace " << path << ' ' << name << ' ' << shown << " at " << std::fixed
         << std::setprecision(3) << at.count() << std::defaultfloat << '\n'
         << std::flush;
  }

 private:
  bool printed_ = false;
  std::string last_;
};

// The path is not checked here, so a trace can be started before its object exists. Every call
// makes a holder of its own, so several traces run side by side, and the first value is printed at
// the end of the next frame.
bool Trace(DriverCall& c) {
  if (c.count() != 3) return c.Usage();
  GameObject* holder = GameObject::Create("DriverTrace");
  Object::DontDestroyOnLoad(holder);  // traces outlive scene loads
  auto* trace = holder->AddComponent<ValueTrace>();
  trace->path = c[1];
  trace->name = c[2];
  trace->out = &c.out;
  c.out << "ok trace " << c[1] << ' ' << c[2] << '\n';
  return true;
}

bool Value(DriverCall& c) {
  if (c.count() != 3) return c.Usage();
  GameObject* o = c.Element(c[1]);
  if (!o) return false;
  const std::optional<std::string> v = Inspector::ReadValue(*o, c[2]);
  // A missing object and a missing value are told apart: Element reports the first, this line the
  // second.
  if (!v) return c.Fail(c[1] + " has no value " + c[2]);
  c.out << "ok value " << c[1] << ' ' << c[2] << ' ' << *v << '\n';
  return true;
}

// Numbers compare as numbers; anything else only with = and !=.
std::optional<bool> Compare(const std::string& got, const std::string& op,
                            const std::string& want) {
  // Both sides must parse for a numeric comparison, so 1.0 equals 1, while 1.0 and abc are
  // compared as text and differ.
  double a = 0, b = 0;
  const bool numbers = DriverCall::ParseNumber(got, a) && DriverCall::ParseNumber(want, b);
  if (op == "=") return numbers ? a == b : got == want;
  if (op == "!=") return numbers ? a != b : got != want;
  // Ordering has no meaning for text here, so the result is empty, which ExpectValue treats as not
  // met.
  if (!numbers) return std::nullopt;
  if (op == "<") return a < b;
  if (op == "<=") return a <= b;
  if (op == ">") return a > b;
  if (op == ">=") return a >= b;
  return std::nullopt;
}

bool ExpectValue(DriverCall& c) {
  double t = 0;
  // Operators are checked before any waiting, so a misspelled one is reported at once as a usage
  // error and not as a time-out.
  static const std::string kOps[] = {"=", "!=", "<", "<=", ">", ">="};
  if ((c.count() != 5 && c.count() != 6) ||
      std::find(std::begin(kOps), std::end(kOps), c[3]) == std::end(kOps) || !c.Timeout(5, t))
    return c.Usage();
  // Holds the latest reading made inside the wait, so the failure message can say what was there
  // instead of the wanted value.
  std::string last = "(no object)";
  const bool ok = c.WaitFor(t, [&] {
    GameObject* o = DriverCall::Resolve(c[1]);
    if (!o) return false;
    const std::optional<std::string> v = Inspector::ReadValue(*o, c[2]);
    last = v ? *v : "(no value)";
    return v && Compare(*v, c[3], c[4]).value_or(false);
  });
  if (!ok) return c.Fail(c[2] + " is " + last);
  c.out << "ok expect-value " << c[1] << ' ' << c[2] << ' ' << c[3] << ' ' << c[4] << '\n';
  return true;
}

bool Type(DriverCall& c) {
  if (c.count() < 3) return c.Usage();
  // TEXT is the rest of the line (or one quoted word).
  std::string text = c[2];
  // Words are joined again with one blank, so runs of blanks shrink: a, three blanks, b becomes a
  // b. Quoting the text keeps it exact.
  for (std::size_t i = 3; i < c.count(); ++i)
    text += ' ' + c[i];
  GameObject* o = c.Element(c[1]);
  if (!o) return false;
  // A Handle, because the entry may be destroyed between here and the queued action, or during the
  // frame that runs it; both later uses test it first.
  Handle<InputField> field = o->GetComponent<InputField>();
  if (!field) return c.Fail(c[1] + " has no text entry");
  if (!o->activeInHierarchy()) return c.Fail(c[1] + " is not active");
  // The edit is queued so that it happens within the frame stepped below, as a player's typing
  // would, and not between frames. The text is captured by value. Activating, setting and ending
  // follow the order of a real edit.
  c.runtime.QueueAction([field, text] {
    if (InputField* f = field.get()) {
      f->ActivateInputField();
      f->SetText(text);
      f->EndEdit();
    }
  });
  c.runtime.PacedStep();
  // Reports what the entry holds after the frame, which differs from the typed text if the game
  // changed it. If the entry is gone, the typed text is printed.
  c.out << "ok type " << c[1] << ' ' << (field ? field->text() : text) << '\n';
  return true;
}

bool SceneName(DriverCall& c) {
  if (c.count() != 1) return c.Usage();
  c.out << "ok scene " << Scenes::GetActiveScene().name() << '\n';
  return true;
}

bool ExpectScene(DriverCall& c) {
  double t = 0;
  if ((c.count() != 2 && c.count() != 3) || !c.Timeout(2, t)) return c.Usage();
  // The active scene is asked for again on each check, so the wait can span a scene change.
  if (!c.WaitFor(t, [&] { return Scenes::GetActiveScene().name() == c[1]; }))
    return c.Fail("the scene is " + Scenes::GetActiveScene().name());
  c.out << "ok expect-scene " << c[1] << '\n';
  return true;
}

bool TextOf(DriverCall& c) {
  if (c.count() != 2) return c.Usage();
  GameObject* o = c.Element(c[1]);
  if (!o) return false;
  const std::optional<std::string> text = ShownText(o);
  if (!text) return c.Fail(c[1] + " shows no text");
  c.out << "ok text " << c[1] << ' ' << *text << '\n';
  return true;
}

bool ExpectText(DriverCall& c) {
  double t = 0;
  // TEXT is a single word here, unlike in the type command. For expect-text PATH Game over, the
  // word over is read as the timeout, isn't a number, and gives a usage error; the text has to be
  // quoted.
  if ((c.count() != 3 && c.count() != 4) || !c.Timeout(3, t)) return c.Usage();
  std::string last = "(no object)";
  const bool ok = c.WaitFor(t, [&] {
    GameObject* o = DriverCall::Resolve(c[1]);
    if (!o) return false;
    const std::optional<std::string> text = ShownText(o);
    // An element without text is reported as an empty string but never matches, not even when the
    // wanted text is empty.
    last = text.value_or("");
    return text && *text == c[2];
  });
  if (!ok) return c.Fail("the text is \"" + last + "\"");
  c.out << "ok expect-text " << c[1] << ' ' << c[2] << '\n';
  return true;
}

bool Active(DriverCall& c) {
  if (c.count() != 2) return c.Usage();
  // Uses Resolve and not Element, so a missing object is answered with false and the script goes
  // on.
  GameObject* o = DriverCall::Resolve(c[1]);
  c.out << "ok active " << c[1] << ' ' << (o && o->activeInHierarchy() ? "true" : "false") << '\n';
  return true;
}

bool ExpectActive(DriverCall& c) {
  double t = 0;
  if ((c.count() != 3 && c.count() != 4) || (c[2] != "true" && c[2] != "false") || !c.Timeout(3, t))
    return c.Usage();
  const bool want = c[2] == "true";
  const bool ok = c.WaitFor(t, [&] {
    GameObject* o = DriverCall::Resolve(c[1]);
    // A missing object makes the left side false, so waiting for false also succeeds once the
    // object has been destroyed.
    return (o && o->activeInHierarchy()) == want;
  });
  if (!ok) return c.Fail(c[1] + (want ? " is not active" : " is active"));
  c.out << "ok expect-active " << c[1] << ' ' << c[2] << '\n';
  return true;
}

// focus, blur, pause and resume: one application notification, in one frame.
bool Application(DriverCall& c, void (InputSink::*notify)(bool), bool on) {
  // The member pointer picks Focus or Pause and the flag gives the direction, so the four table
  // rows share this one body. The frame after it lets the game react before the next command.
  if (c.count() != 1) return c.Usage();
  (c.runtime.input().*notify)(on);
  c.runtime.PacedStep();
  c.out << "ok " << c[0] << '\n';
  return true;
}

bool ExpectQuit(DriverCall& c) {
  double t = 0;
  if (c.count() > 2 || !c.Timeout(1, t)) return c.Usage();
  // Succeeds at once if the quit was asked for earlier, because WaitFor tests the condition before
  // it looks at the quit flag. It also needs the afterQuit mark in its table row, or Execute would
  // refuse the line.
  if (!c.WaitFor(t, [&] { return c.runtime.quitRequested(); }))
    return c.Fail("the application is still running");
  c.out << "ok expect-quit\n";
  return true;
}

bool Dump(DriverCall& c) {
  if (c.count() != 1) return c.Usage();
  const World& w = TheWorld();
  int count = 0;
  std::ostringstream tree;
  for (const auto& s : w.scenes) {
    // The scene of surviving objects is listed only when it holds something; ordinary scenes are
    // listed even when empty.
    if (s.persistent && s.roots.empty()) continue;
    tree << "scene " << s.name << (s.id == w.activeScene ? " (active)" : "") << '\n';
    for (GameObject* root : s.roots)
      if (!A::Destroying(*root)) DumpObject(tree, root, 0, count);
  }
  c.out << tree.str() << "ok dump " << count << " objects\n";
  return true;
}

bool Screenshot(DriverCall& c) {
  if (c.count() != 2) return c.Usage();
  std::string why;
  if (!c.runtime.presenter().Screenshot(c[1], why)) return c.Fail(why);
  c.out << "ok screenshot " << c[1] << '\n';
  return true;
}

// Execute picks the first row whose name matches, so names must differ. Lambdas fit the plain
// function pointer of a row because they capture nothing. The last field, afterQuit, is left false
// except for expect-quit. PrintDriverCommands lists the rows in this order.
const DriverCommand kCommands[] = {
    {"wait", "wait SECONDS", "runs frames for that much game time", Wait},
    {"frames", "frames N", "runs N frames", Frames},
    {"seed", "seed N", "seeds the engine's random draws, so the draws after it repeat", Seed},
    {"tap", "tap PATH",
     "pointer down at the centre of the element, a frame, pointer up there, a frame",
     [](DriverCall& c) { return Pointer(c, true, true); }},
    {"press", "press PATH", "pointer down at the centre of the element, a frame",
     [](DriverCall& c) { return Pointer(c, true, false); }},
    {"release", "release PATH", "pointer up at the centre of the element, a frame",
     [](DriverCall& c) { return Pointer(c, false, true); }},
    {"drag", "drag PATH DX DY [STEPS]",
     "down at the centre, STEPS moves (default 5) to centre + (DX, DY), one frame each, then up",
     Drag},
    {"hold", "hold PATH SECONDS",
     "pointer down at the centre of the element, kept there SECONDS of game time, then up", Hold},
    {"hold-at", "hold-at X Y SECONDS",
     "the same at a screen point (pixels, origin lower left), over whatever is there", HoldPoint},
    {"push", "push PATH DX DY SECONDS",
     "down at the centre, then every frame 12 pixels further along (DX, DY) for SECONDS, then up",
     Push},
    {"type", "type PATH TEXT",
     "sets the text entry's text to the rest of the line and ends the edit, in one frame", Type},
    {"scene", "scene", "prints the active scene's name", SceneName},
    {"expect-scene", "expect-scene NAME [TIMEOUT]", "the active scene is NAME (within TIMEOUT)",
     ExpectScene},
    {"text", "text PATH",
     "prints the text shown by the element (its text, its entry's text, or its first child text)",
     TextOf},
    {"expect-text", "expect-text PATH TEXT [TIMEOUT]",
     "the element shows TEXT (within TIMEOUT); quote a TEXT with blanks", ExpectText},
    {"value", "value PATH NAME",
     "prints the object's value NAME: x, y, animator.PARAM, or one the game names (HP, level, ...)",
     Value},
    {"trace", "trace PATH NAME",
     "from now on, at the end of every frame the value changed in: trace PATH NAME VALUE at MS "
     "(the monotonic clock, shared by the machine's processes)",
     Trace},
    {"expect-value", "expect-value PATH NAME OP VALUE [TIMEOUT]",
     "the value compares so (OP: = != < <= > >=, numbers as numbers) (within TIMEOUT)",
     ExpectValue},
    {"active", "active PATH", "prints true when the object is active in the hierarchy, else false",
     Active},
    {"expect-active", "expect-active PATH true|false [TIMEOUT]",
     "the object is (or is not) active; a missing object counts as inactive", ExpectActive},
    {"focus", "focus", "the application regains focus, in one frame",
     [](DriverCall& c) { return Application(c, &InputSink::Focus, true); }},
    {"blur", "blur", "the application loses focus, in one frame",
     [](DriverCall& c) { return Application(c, &InputSink::Focus, false); }},
    {"pause", "pause", "the application is paused, in one frame",
     [](DriverCall& c) { return Application(c, &InputSink::Pause, true); }},
    {"resume", "resume", "the application is resumed, in one frame",
     [](DriverCall& c) { return Application(c, &InputSink::Pause, false); }},
    {"expect-quit", "expect-quit [TIMEOUT]",
     "the game has asked to quit (within TIMEOUT); any later command fails", ExpectQuit, true},
    {"dump", "dump", "prints every loaded scene with its object tree and each object's components",
     Dump},
    {"screenshot", "screenshot FILE.png",
     "writes the current frame as a PNG (needs the software renderer)", Screenshot},
};

}  // namespace

std::span<const DriverCommand> DriverCommands() {
  // The span points into a static table, so callers may keep it for the life of the program.
  return kCommands;
}

void PrintDriverCommands(std::ostream& out) {
  // A first pass finds the longest usage so that the second can line the descriptions up. The
  // longest is expect-value's with 41 characters, so wait SECONDS with 12 is followed by 41 + 2 -
  // 12 = 31 blanks. A longer row widens the column by itself.
  std::size_t width = 0;
  for (const auto& c : kCommands)
    width = std::max(width, c.usage.size());
  for (const auto& c : kCommands)
    out << "  " << c.usage << std::string(width + 2 - c.usage.size(), ' ') << c.what << '\n';
}

}  // namespace pa
