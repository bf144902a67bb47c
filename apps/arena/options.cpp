/*
 * Turns the game's command line into an Options value, prints its help and picks the data folder.
 * One table drives both parsing and help: each entry has a name, the words it takes, its help text
 * and a function that stores the value. ParseOptions finds the entry, gathers its words and calls
 * that function, which throws std::invalid_argument to refuse a value; the message becomes the
 * caller's error text. ResolveDataDir is meant for afterwards, since it reads the parsed options.
 */
#include "options.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "engine/sdl/sdl_presenter.h"
#include "services/room/room_address.h"
#include "services/room/room_service.h"

namespace pa::arena {

namespace {
struct Spec {
  const char* name;
  const char* alias;  // a short form, or null
  // More than text for the help: ParseOptions counts the words in it to know how many arguments to
  // take, so a space here means one more argument.
  const char* value;  // null: a switch
  const char* help;
  std::function<void(Options&, const std::string&)> apply;
};

// One line per option; each feature adds its own.
const std::vector<Spec>& Specs() {
  // Built on the first call and kept, so the pointer ParseOptions holds to an entry stays valid.
  // The order here is the order of the help.
  static const std::vector<Spec> specs = {
      {"--headless", nullptr, nullptr, "run without a window on a virtual clock",
       [](Options& o, const std::string&) { o.headless = true; }},
      {"--realtime", nullptr, nullptr,
       "with --headless: frames at the pace of the wall clock, so\n"
       "headless players on one machine can play together",
       [](Options& o, const std::string&) { o.realtime = true; }},
      {"--script", nullptr, "FILE|-", "run the automation script (- for standard input), then exit",
       [](Options& o, const std::string& v) { o.script = v; }},
      {"--data-dir", nullptr, "DIR",
       "the player's data folder: preferences, embedded backend, log\n"
       "(default: SDL's preference folder for the game, on Linux\n"
       "$XDG_DATA_HOME/Lattice/PandoraArena/ or ~/.local/share/Lattice/PandoraArena/)",
       [](Options& o, const std::string& v) { o.dataDir = v; }},
      {"--cloud-dir", nullptr, "DIR",
       "the embedded backend's folder, shared by every arena given it\n"
       "(default: the data folder)",
       [](Options& o, const std::string& v) { o.cloudDir = v; }},
      {"--scene", nullptr, "NAME", "open this scene first (the first scene, or a demo scene)",
       [](Options& o, const std::string& v) { o.firstScene = v; }},
      {"--room", nullptr, "ADDR:PORT[,...]|ws://ADDR:PORT|local",
       "use this room server, or the first of a fleet's that answers\n"
       "(port 0: an in-process one of this run's own;\n"
       "ws://: its WebSocket listener, as a page reaches it;\n"
       "local: the room's logic in this run, joined in memory, as in a page)",
       [](Options& o, const std::string& v) {
         // Stored as typed; the parsing below only checks it, so that a mistyped address is
         // refused at once, and its results are dropped.
         o.room = v;
         if (v == room::RoomService::kLocalRoom) return;
         room::RoomAddress address;
         std::vector<room::RoomAddress> list;
         std::string error;
#ifdef __EMSCRIPTEN__
         // A page hands its address to the browser, which reads ws:// and wss:// itself.
         if (room::IsWebSocketUrl(v)) return;
         throw std::invalid_argument("--room: a page reaches a room server by ws:// or wss://");
#endif
         const bool ok = room::IsWsRoomAddress(v) ? room::ParseWsRoomAddress(v, address, error)
                                                  : room::ParseRoomAddressList(v, list, error);
         if (!ok) throw std::invalid_argument("--room: " + error);
       }},
      {"--parse", nullptr, "URL", "use this Parse Server as the cloud backend (needs --app-id)",
       [](Options& o, const std::string& v) { o.parseUrl = v; }},
      {"--app-id", nullptr, "ID", "the Parse application id",
       [](Options& o, const std::string& v) { o.parseAppId = v; }},
      {"--client-key-file", nullptr, "FILE", "a file holding the Parse client key",
       [](Options& o, const std::string& v) { o.parseClientKeyFile = v; }},
      {"--window", nullptr, "WxH", "window size (450x800 by default)",
       [](Options& o, const std::string& v) {
         Vector2Int size;
         std::string error;
         if (!sdl::ParseWindowSize(v, size, error))
           throw std::invalid_argument("--window: " + error);
         o.windowWidth = size.x;
         o.windowHeight = size.y;
       }},
      {"--screenshot-every", nullptr, "SECONDS DIR", "save a picture every SECONDS into DIR",
       [](Options& o, const std::string& v) {
         // The value arrives as two lines: "0.5 shots" comes in as "0.5\nshots", with cut at 3.
         // The number must end exactly there, so "0.5s" is refused. The test is written as
         // !(seconds > 0) so that a NaN fails it too.
         std::size_t cut = v.find('\n');
         char* end = nullptr;
         double seconds = std::strtod(v.c_str(), &end);
         if (end != v.c_str() + cut || !(seconds > 0))
           throw std::invalid_argument("--screenshot-every needs a number of seconds above 0");
         o.screenshotEvery = seconds;
         o.screenshotDir = v.substr(cut + 1);
       }},
      {"--version", nullptr, nullptr, "show the game's version",
       [](Options& o, const std::string&) { o.version = true; }},
      {"--help", "-h", nullptr, "show this help",
       [](Options& o, const std::string&) { o.help = true; }},
  };
  return specs;
}
}  // namespace

// Applies options from left to right, so a repeated one takes its last value. On failure, out
// keeps whatever was applied before the faulty word, and the caller should not use it.
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Spec* spec = nullptr;
    for (const Spec& s : Specs())
      if (args[i] == s.name || (s.alias && args[i] == s.alias)) spec = &s;
    if (!spec) {
      error = "unknown option " + args[i];
      return false;
    }
    std::string value;
    if (spec->value) {
      // "SECONDS DIR" takes two words, handed over on two lines.
      const std::string words = spec->value;
      // "SECONDS DIR" has one space and takes 2 arguments; "FILE|-" has none and takes 1.
      const std::size_t count = 1 + std::count(words.begin(), words.end(), ' ');
      // The last word needed is at i + count, which must be inside args: an option at 0 that takes
      // 2 words needs at least 3 in all.
      if (i + count >= args.size()) {
        error = std::string(spec->name) + " needs " + spec->value;
        return false;
      }
      for (std::size_t k = 0; k < count; ++k)
        value += (k ? "\n" : "") + args[++i];
    }
    try {
      // Only invalid_argument is turned into an error text; any other exception passes through to
      // the caller.
      spec->apply(out, value);
    } catch (const std::invalid_argument& e) {
      error = e.what();
      return false;
    }
  }
  return true;
}

std::string Usage() {
  std::string u = "usage: arena [options]\n       arena --check-content [DIR]\n";
  auto line = [&u](std::string left, std::string_view help) {
    // Pads to column 28, or by two spaces when the option is longer: 12 characters grow to 28, but
    // 40 grow to 42, so the help never touches the option.
    left.resize(std::max<std::size_t>(left.size() + 2, 28), ' ');
    // Continued lines of a help text line up under its first.
    for (std::size_t cut; (cut = help.find('\n')) != std::string_view::npos;) {
      u += left + std::string(help.substr(0, cut)) + "\n";
      help.remove_prefix(cut + 1);
      left.assign(28, ' ');
    }
    u += left + std::string(help) + "\n";
  };
  for (const Spec& s : Specs()) {
    line(std::string("  ") + s.name + (s.alias ? std::string(", ") + s.alias : "") +
             (s.value ? std::string(" ") + s.value : ""),
         s.help);
  }
  // Added by hand because it is not in the table: main handles it before ParseOptions, and only as
  // the first argument.
  line("  --check-content [DIR]",
       "check the item tables (built in, or a content/data-style\nfolder DIR) and exit");
  return u;
}

// An explicit --data-dir wins, then SDL's preference folder. If SDL gives none, the game still
// starts, with a folder relative to the current directory, and the warning says why.
std::string ResolveDataDir(const Options& options) {
  if (!options.dataDir.empty()) return options.dataDir;
  std::string error;
  if (std::string dir = sdl::PreferenceDataDir(error); !dir.empty()) return dir;
  spdlog::warn("arena: {}; using ./arena-data", error);
  return "arena-data";
}

}  // namespace pa::arena
