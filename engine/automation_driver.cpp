#include "engine/automation_driver.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "engine/world.h"

namespace pa {

using A = ComponentAccess;

namespace {
constexpr int kDriverPointer = 0;
constexpr int kDefaultDragSteps = 5;

struct Words {
  std::vector<std::string> words;
  std::string error;
};

// Splits on blanks; "double quotes" keep blanks, \" and \\ escape inside them.
Words Split(const std::string& line) {
  Words out;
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
        out.error = "unclosed quote";
        return out;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t')
        w += line[i++];
    }
    out.words.push_back(std::move(w));
  }
  return out;
}

bool ParseNumber(const std::string& s, double& v) {
  const char* b = s.data();
  const char* e = s.data() + s.size();
  auto r = std::from_chars(b, e, v);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

bool ParseInt(const std::string& s, int& v) {
  const char* e = s.data() + s.size();
  auto r = std::from_chars(s.data(), e, v);
  return r.ec == std::errc() && r.ptr == e;
}

// An object by path from its scene's root, active or not: the active scene first, then the
// other loaded scenes, then the objects that survive loads.
GameObject* Resolve(const std::string& path) {
  World& w = TheWorld();
  std::string_view p = path;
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
      if (Transform* t = root->transform()->Find(p.substr(slash + 1))) return t->gameObject();
    }
  return nullptr;
}

std::string ReadText(GameObject* o) {
  if (auto* t = o->GetComponent<Text>()) return t->text();
  if (auto* f = o->GetComponent<InputField>()) return f->text();
  if (auto* t = o->GetComponentInChildren<Text>(true)) return t->text();
  return {};
}

bool HasText(GameObject* o) {
  return o->GetComponent<Text>() || o->GetComponent<InputField>() ||
         o->GetComponentInChildren<Text>(true);
}

void DumpObject(std::ostream& out, GameObject* o, int depth, int& count) {
  ++count;
  out << std::string(static_cast<std::size_t>(depth) * 2 + 2, ' ') << o->name();
  if (!o->activeSelf()) out << " (inactive)";
  out << " :";
  for (std::size_t i = 0; i < o->componentCount(); ++i) {
    Component* c = o->GetComponentAt(i);
    out << (i ? ", " : " ") << TypeName(*c);
    if (c != o->transform() && !c->enabled()) out << " (disabled)";
  }
  out << '\n';
  Transform* t = o->transform();
  for (int i = 0; i < t->childCount(); ++i)
    DumpObject(out, t->GetChild(i)->gameObject(), depth + 1, count);
}
}  // namespace

int AutomationDriver::Run(std::istream& script) {
  std::string line;
  int number = 0;
  while (std::getline(script, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    int code = 0;
    if (!Execute(line, number, code)) {
      out_.flush();
      return code;
    }
  }
  out_.flush();
  return 0;
}

bool AutomationDriver::Execute(const std::string& line, int lineNumber, int& exitCode) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] == '#') return true;

  Words parsed = Split(line);
  auto syntax = [&](const std::string& why) {
    out_ << "fail line " << lineNumber << ": " << line.substr(first) << ": " << why << '\n';
    exitCode = 2;
    return false;
  };
  auto fail = [&](const std::string& why) {
    out_ << "fail line " << lineNumber << ": " << line.substr(first) << ": " << why << '\n';
    exitCode = 1;
    return false;
  };
  if (!parsed.error.empty()) return syntax(parsed.error);
  const auto& a = parsed.words;
  const std::string& cmd = a[0];
  const std::size_t n = a.size();
  World& w = TheWorld();

  // Frames until `done` holds or `timeout` seconds of game time have passed.
  auto waitFor = [&](double timeout, auto&& done) {
    const double end = w.time + timeout;
    while (!done()) {
      if (w.time + 1e-6 >= end || runtime_.quitRequested()) return false;
      runtime_.Step();
    }
    return true;
  };
  auto timeoutArg = [&](std::size_t index, double& t) {
    t = 0;
    return index >= n || ParseNumber(a[index], t);
  };
  if (cmd == "expect-quit") {
    double t = 0;
    if (n > 2 || !timeoutArg(1, t)) return syntax("usage: expect-quit [TIMEOUT]");
    if (!waitFor(t, [&] { return runtime_.quitRequested(); }))
      return fail("the application is still running");
    out_ << "ok expect-quit\n";
    return true;
  }
  if (runtime_.quitRequested()) return fail("the application has quit");
  auto element = [&](const std::string& path, GameObject*& o, std::string& why) {
    o = Resolve(path);
    if (!o) {
      why = "no object at " + path;
      return false;
    }
    return true;
  };
  auto centre = [&](GameObject* o, Vector2& c, std::string& why) {
    if (!o->activeInHierarchy()) {
      why = o->name() + " is not active";
      return false;
    }
    auto* rt = dynamic_cast<RectTransform*>(o->transform());
    if (!rt) {
      why = o->name() + " is not a UI element";
      return false;
    }
    LayoutCanvases();
    c = rt->screenRect().center();
    return true;
  };

  if (cmd == "wait") {
    double s = 0;
    if (n != 2 || !ParseNumber(a[1], s) || s < 0) return syntax("usage: wait SECONDS");
    const int frames = std::max(1, static_cast<int>(std::lround(s * w.targetFrameRate)));
    runtime_.StepFrames(frames);
    out_ << "ok wait " << a[1] << '\n';
    return true;
  }
  if (cmd == "frames") {
    int f = 0;
    if (n != 2 || !ParseInt(a[1], f) || f < 0) return syntax("usage: frames N");
    runtime_.StepFrames(f);
    out_ << "ok frames " << f << '\n';
    return true;
  }
  if (cmd == "tap" || cmd == "press" || cmd == "release") {
    if (n != 2) return syntax("usage: " + cmd + " PATH");
    GameObject* o = nullptr;
    Vector2 c;
    std::string why;
    if (!element(a[1], o, why) || !centre(o, c, why)) return fail(why);
    if (cmd != "release") {
      runtime_.input().PointerDown(kDriverPointer, c);
      runtime_.Step();
    }
    if (cmd != "press") {
      runtime_.input().PointerUp(kDriverPointer, c);
      runtime_.Step();
    }
    out_ << "ok " << cmd << ' ' << a[1] << '\n';
    return true;
  }
  if (cmd == "drag") {
    double dx = 0, dy = 0;
    int steps = kDefaultDragSteps;
    if ((n != 4 && n != 5) || !ParseNumber(a[2], dx) || !ParseNumber(a[3], dy) ||
        (n == 5 && (!ParseInt(a[4], steps) || steps < 1)))
      return syntax("usage: drag PATH DX DY [STEPS]");
    GameObject* o = nullptr;
    Vector2 c;
    std::string why;
    if (!element(a[1], o, why) || !centre(o, c, why)) return fail(why);
    runtime_.input().PointerDown(kDriverPointer, c);
    runtime_.Step();
    Vector2 p = c;
    for (int i = 1; i <= steps; ++i) {
      p = c + Vector2(static_cast<float>(dx), static_cast<float>(dy)) *
                  (static_cast<float>(i) / static_cast<float>(steps));
      runtime_.input().PointerMove(kDriverPointer, p);
      runtime_.Step();
    }
    runtime_.input().PointerUp(kDriverPointer, p);
    runtime_.Step();
    out_ << "ok drag " << a[1] << ' ' << a[2] << ' ' << a[3] << ' ' << steps << '\n';
    return true;
  }
  if (cmd == "type") {
    if (n < 3) return syntax("usage: type PATH TEXT");
    // TEXT is the rest of the line (or one quoted word).
    std::string text = a[2];
    for (std::size_t i = 3; i < n; ++i)
      text += ' ' + a[i];
    GameObject* o = nullptr;
    std::string why;
    if (!element(a[1], o, why)) return fail(why);
    Handle<InputField> field = o->GetComponent<InputField>();
    if (!field) return fail(a[1] + " has no text entry");
    if (!o->activeInHierarchy()) return fail(a[1] + " is not active");
    runtime_.QueueAction([field, text] {
      if (InputField* f = field.get()) {
        f->ActivateInputField();
        f->SetText(text);
        f->EndEdit();
      }
    });
    runtime_.Step();
    out_ << "ok type " << a[1] << ' ' << (field ? field->text() : text) << '\n';
    return true;
  }
  if (cmd == "scene") {
    if (n != 1) return syntax("usage: scene");
    out_ << "ok scene " << Scenes::GetActiveScene().name() << '\n';
    return true;
  }
  if (cmd == "expect-scene") {
    double t = 0;
    if ((n != 2 && n != 3) || !timeoutArg(2, t))
      return syntax("usage: expect-scene NAME [TIMEOUT]");
    if (!waitFor(t, [&] { return Scenes::GetActiveScene().name() == a[1]; }))
      return fail("the scene is " + Scenes::GetActiveScene().name());
    out_ << "ok expect-scene " << a[1] << '\n';
    return true;
  }
  if (cmd == "text") {
    if (n != 2) return syntax("usage: text PATH");
    GameObject* o = nullptr;
    std::string why;
    if (!element(a[1], o, why)) return fail(why);
    if (!HasText(o)) return fail(a[1] + " shows no text");
    out_ << "ok text " << a[1] << ' ' << ReadText(o) << '\n';
    return true;
  }
  if (cmd == "expect-text") {
    double t = 0;
    if ((n != 3 && n != 4) || !timeoutArg(3, t))
      return syntax("usage: expect-text PATH TEXT [TIMEOUT]");
    std::string last = "(no object)";
    const bool ok = waitFor(t, [&] {
      GameObject* o = Resolve(a[1]);
      if (!o) return false;
      last = ReadText(o);
      return HasText(o) && last == a[2];
    });
    if (!ok) return fail("the text is \"" + last + "\"");
    out_ << "ok expect-text " << a[1] << ' ' << a[2] << '\n';
    return true;
  }
  if (cmd == "active") {
    if (n != 2) return syntax("usage: active PATH");
    GameObject* o = Resolve(a[1]);
    out_ << "ok active " << a[1] << ' ' << (o && o->activeInHierarchy() ? "true" : "false") << '\n';
    return true;
  }
  if (cmd == "expect-active") {
    double t = 0;
    if ((n != 3 && n != 4) || (a[2] != "true" && a[2] != "false") || !timeoutArg(3, t))
      return syntax("usage: expect-active PATH true|false [TIMEOUT]");
    const bool want = a[2] == "true";
    const bool ok = waitFor(t, [&] {
      GameObject* o = Resolve(a[1]);
      return (o && o->activeInHierarchy()) == want;
    });
    if (!ok) return fail(a[1] + (want ? " is not active" : " is active"));
    out_ << "ok expect-active " << a[1] << ' ' << a[2] << '\n';
    return true;
  }
  if (cmd == "focus" || cmd == "blur" || cmd == "pause" || cmd == "resume") {
    if (n != 1) return syntax("usage: " + cmd);
    if (cmd == "focus" || cmd == "blur")
      runtime_.input().Focus(cmd == "focus");
    else
      runtime_.input().Pause(cmd == "pause");
    runtime_.Step();
    out_ << "ok " << cmd << '\n';
    return true;
  }
  if (cmd == "dump") {
    if (n != 1) return syntax("usage: dump");
    int count = 0;
    std::ostringstream tree;
    for (const auto& s : w.scenes) {
      if (s.persistent && s.roots.empty()) continue;
      tree << "scene " << s.name << (s.id == w.activeScene ? " (active)" : "") << '\n';
      for (GameObject* root : s.roots)
        if (!A::Destroying(*root)) DumpObject(tree, root, 0, count);
    }
    out_ << tree.str() << "ok dump " << count << " objects\n";
    return true;
  }
  if (cmd == "screenshot") {
    if (n != 2) return syntax("usage: screenshot FILE.png");
    std::string why;
    if (!runtime_.presenter().Screenshot(a[1], why)) return fail(why);
    out_ << "ok screenshot " << a[1] << '\n';
    return true;
  }
  return syntax("unknown command " + cmd);
}

}  // namespace pa
