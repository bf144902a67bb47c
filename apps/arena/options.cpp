#include "options.h"

#include <cstdlib>
#include <functional>

namespace pa::arena {

namespace {
struct Spec {
  const char* name;
  const char* value;  // null: a switch
  const char* help;
  std::function<void(Options&, const std::string&)> apply;
};

// One line per option; each feature adds its own.
const std::vector<Spec>& Specs() {
  static const std::vector<Spec> specs = {
      {"--headless", nullptr, "run without a window on a virtual clock",
       [](Options& o, const std::string&) { o.headless = true; }},
      {"--script", "FILE|-", "run the automation script (- for standard input), then exit",
       [](Options& o, const std::string& v) { o.script = v; }},
      {"--data-dir", "DIR", "the player's data folder (preferences, log)",
       [](Options& o, const std::string& v) { o.dataDir = v; }},
      {"--scene", "NAME", "open this scene first",
       [](Options& o, const std::string& v) { o.firstScene = v; }},
      {"--room", "ADDR:PORT", "use this room server instead of the in-process one",
       [](Options& o, const std::string& v) { o.room = v; }},
      {"--help", nullptr, "show this help", [](Options& o, const std::string&) { o.help = true; }},
  };
  return specs;
}
}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Spec* spec = nullptr;
    for (const Spec& s : Specs())
      if (args[i] == s.name) spec = &s;
    if (!spec) {
      error = "unknown option " + args[i];
      return false;
    }
    std::string value;
    if (spec->value) {
      if (i + 1 >= args.size()) {
        error = std::string(spec->name) + " needs " + spec->value;
        return false;
      }
      value = args[++i];
    }
    spec->apply(out, value);
  }
  return true;
}

std::string Usage() {
  std::string u = "usage: arena [options]\n";
  for (const Spec& s : Specs()) {
    std::string left = std::string("  ") + s.name + (s.value ? std::string(" ") + s.value : "");
    if (left.size() < 28) left.resize(28, ' ');
    u += left + s.help + "\n";
  }
  return u;
}

std::string ResolveDataDir(const Options& options) {
  if (!options.dataDir.empty()) return options.dataDir;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::string(xdg) + "/pandora-arena";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/pandora-arena";
  return "arena-data";
}

}  // namespace pa::arena
