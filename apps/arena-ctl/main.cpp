// arena-ctl: the operators' tool for the cloud backend, embedded or Parse Server.
// The master key is read from a file, never from the command line, and never printed.

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <sys/stat.h>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "services/cloud/cloud_admin.h"
#include "services/cloud/database_file.h"
#include "services/cloud/sqlite_backend.h"

namespace {

using pa::cloud::CloudAdmin;
using pa::cloud::Json;

// Printed on standard output for --help, which exits 0, and on standard error with exit code 2
// when no command is given or its words match none that Run knows. Errors inside a known command
// go through Fail instead and exit with 1.
constexpr const char* kUsage = R"(usage: arena-ctl BACKEND COMMAND

BACKEND (one of):
  --embedded DIR                 the embedded database in the data folder DIR
  --parse URL --app-id ID --master-key-file FILE
                                 a Parse Server; FILE holds the master key

COMMAND:
  init                           create the game's classes and their permissions
                                 (with --embedded, in a folder it makes when missing)
  check                          SQLite's integrity check of the embedded database
  recover                        SQLite's own recovery of every row of the embedded database
                                 that can be read, into a new file beside it; prints the
                                 rows it holds per class, fails when it holds none; the
                                 original is only read
  version set --android V --ios LIST --exp RATE
                                 the client version that may play, the other store's
                                 versions (comma-separated) and the experience rate in %
  version show
  boss create --hp N --vit N --enemyid N
  boss list
  boss refill ID --hp N
  rank                           the ten highest levels, as the ranking board shows them
  player list                    every player: name, level and experience
  player show NAME               one player's level, experience and seven item slots
  push send TEXT                 a notification to every running client
  zonbi points NAME --point N    sets the Zonbi points of the player of that display name
)";

// A notification's text fits every push service's alert.
constexpr std::size_t kMaxPushBytes = 2048;

// Returns the exit code, so a caller can write "return Fail(...)" and leave with one statement.
int Fail(const std::string& message) {
  std::cerr << "arena-ctl: " << message << "\n";
  return 1;
}

// The whole text must be one number that fits a long long. "12x" stops at the x, so end is short
// of the text and it fails; a value too large sets ec. from_chars takes a minus sign but no plus
// sign or leading space, so "-5" passes here and a range is the caller's business. On failure out
// may already have been written, as with "12x".
bool ParseNumber(const std::string& text, long long& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Strips the end only: a text editor leaves a newline after the key, which would otherwise become
// part of it. Spaces at the front stay.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
    s.pop_back();
  return s;
}

// "--key value" pairs after the command words; an unknown or repeated flag is an error.
bool ParseFlags(const std::vector<std::string>& args, std::size_t from,
                const std::vector<std::string>& allowed, std::map<std::string, std::string>& out,
                std::string& error) {
  // Steps over a flag and its value together. The caller passes the index of the first flag: 2 for
  // "boss create --hp 5", 3 for "boss refill ID --hp 5", where word 2 is the ID.
  for (std::size_t i = from; i < args.size(); i += 2) {
    const std::string& flag = args[i];
    bool known = false;
    for (const auto& a : allowed)
      known = known || a == flag;
    if (!known) {
      error = "unknown option " + flag;
      return false;
    }
    // The next word is the value whatever it looks like, so a negative number needs no special
    // form.
    if (i + 1 >= args.size()) {
      error = flag + " needs a value";
      return false;
    }
    // emplace never overwrites; its second result is false when the flag is already in the map.
    if (!out.emplace(flag, args[i + 1]).second) {
      error = flag + " given twice";
      return false;
    }
  }
  // Each allowed flag is also required. Callers rely on it: once this returns true, they look up
  // any of those flags without testing for it.
  for (const auto& a : allowed) {
    if (!out.count(a)) {
      error = "missing " + a;
      return false;
    }
  }
  return true;
}

// Runs only after ParseFlags has succeeded with the same names, since flags.at throws for a name
// that is not there. Callers join the two with ||, so a failed parse never gets here and error
// keeps the first problem found.
bool Numbers(const std::map<std::string, std::string>& flags, const std::vector<std::string>& names,
             std::map<std::string, long long>& out, std::string& error) {
  for (const auto& name : names) {
    long long value = 0;
    if (!ParseNumber(flags.at(name), value)) {
      error = name + " must be a whole number, not \"" + flags.at(name) + "\"";
      return false;
    }
    out[name] = value;
  }
  return true;
}

// Makes one column of output from a row that may lack the key: a missing one prints "-". Strings
// pass through TerminalText before they are printed, because players choose some of them; other
// values print as JSON, so a number 12 is 12 and a null is null.
std::string Field(const Json& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end()) return "-";
  if (it->is_string()) return pa::cloud::TerminalText(it->get<std::string>());
  return it->dump();
}

// Prints each player the lookup returns, since the result is a list and one name may match
// several; the user name tells them apart.
int ShowPlayer(CloudAdmin& admin, const std::string& name) {
  std::vector<Json> players;
  if (auto e = admin.ShowPlayer(name, players)) return Fail(e.message);
  // Finding nobody is not an error of the backend, so it needs its own test to make the command
  // fail.
  if (players.empty()) return Fail("no player named \"" + name + "\"");
  for (const auto& player : players) {
    std::cout << Field(player, "playerName") << "  (user " << Field(player, "userName") << ")\n"
              << "level " << Field(player, "level") << "  exp " << Field(player, "exp") << "\n";
    int slot = 0;
    // The row is const here, so the lookup cannot add a missing key: the admin call has to deliver
    // "items" with every player.
    for (const auto& item : player["items"]) {
      // The number is printed and advanced before the item is examined, so a slot without an
      // object still uses up its number and later slots keep their true positions.
      std::cout << "slot " << slot++ << ": ";
      if (!item.is_object()) {
        std::cout << "(no item object)\n";
        continue;
      }
      std::cout << "item " << Field(item, "item_id") << "  exp " << Field(item, "exp")
                << "  option0 " << Field(item, "option0") << "  option1 " << Field(item, "option1")
                << "  option2 " << Field(item, "option2") << "\n";
    }
  }
  return 0;
}

// check and recover read the database file itself: a damaged one cannot be opened as a
// backend, and must not be changed.
int RepairCommand(const std::string& command, const std::string& dir) {
  const std::string path =
      (std::filesystem::path(dir) / pa::SqliteCloudBackend::kFileName).string();
  std::string error;
  if (command == "check") {
    // What this finds is printed but does not end the command; the integrity check below still
    // runs and decides the exit code.
    if (auto problem = pa::cloud::CheckDatabaseFile(path)) {
      std::cout << path << ": " << problem.detail << "\n";
    }
    std::vector<std::string> findings;
    if (!pa::cloud::CheckDatabaseIntegrity(path, findings, error)) return Fail(error);
    for (const auto& line : findings)
      std::cout << line << "\n";
    // SQLite reports a sound database as the single line "ok". Any other list, even an empty one,
    // exits with 1, so a script can go by the exit code without reading the text.
    return findings.size() == 1 && findings[0] == "ok" ? 0 : 1;
  }
  const pa::cloud::RecoveredDatabase recovered = pa::cloud::RecoverDatabase(path, error);
  if (!recovered) return Fail(error);
  std::cout << "recovered into " << recovered.path << "\n";
  for (const auto& rows : recovered.rows)
    std::cout << "  " << rows.what << ": " << rows.count << "\n";
  // Putting the recovered file in place is left to the operator, because a running game would
  // still have the old file open.
  std::cout << "the original is unchanged; check the new file, then, with no game running, "
               "move it to "
            << path << "\n";
  return 0;
}

// Tries the command forms one after another, each by its word count and first words. A known
// command with a wrong count therefore matches nothing: "version show now" has three words, falls
// through to the end and prints the usage with exit code 2. Forms that take flags test for a
// minimum count, so that ParseFlags can name the faulty option.
int Run(CloudAdmin& admin, const std::vector<std::string>& cmd) {
  auto failed = [](const pa::CloudError& e) { return Fail(e.message); };
  std::string error;
  if (cmd.size() == 1 && cmd[0] == "init") {
    if (auto e = admin.Init()) return failed(e);
    std::cout << "classes player, item, zonbi, version, eventboss are ready\n";
    return 0;
  }
  if (cmd.size() >= 2 && cmd[0] == "version" && cmd[1] == "set") {
    std::map<std::string, std::string> flags;
    std::map<std::string, long long> n;
    if (!ParseFlags(cmd, 2, {"--android", "--ios", "--exp"}, flags, error) ||
        !Numbers(flags, {"--exp"}, n, error)) {
      return Fail(error);
    }
    // Checked while the value is still a long long, so the narrowing to int below cannot change
    // it.
    if (n["--exp"] < 0 || n["--exp"] > 100000) return Fail("--exp must be 0 to 100000");
    if (auto e =
            admin.SetVersion(flags["--android"], flags["--ios"], static_cast<int>(n["--exp"]))) {
      return failed(e);
    }
    std::cout << "version set\n";
    return 0;
  }
  if (cmd.size() == 2 && cmd[0] == "version" && cmd[1] == "show") {
    Json row;
    if (auto e = admin.GetVersion(row)) return failed(e);
    std::cout << "android: " << Field(row, "android") << "\nios: " << Field(row, "ios")
              << "\nexp: " << Field(row, "exp") << "\n";
    return 0;
  }
  if (cmd.size() >= 2 && cmd[0] == "boss" && cmd[1] == "create") {
    std::map<std::string, std::string> flags;
    std::map<std::string, long long> n;
    if (!ParseFlags(cmd, 2, {"--hp", "--vit", "--enemyid"}, flags, error) ||
        !Numbers(flags, {"--hp", "--vit", "--enemyid"}, n, error)) {
      return Fail(error);
    }
    std::string id;
    if (auto e = admin.CreateBoss(n["--hp"], n["--vit"], n["--enemyid"], id)) return failed(e);
    // The new ID stands alone on its line, so a script can capture it and pass it to "boss
    // refill".
    std::cout << id << "\n";
    return 0;
  }
  if (cmd.size() == 2 && cmd[0] == "boss" && cmd[1] == "list") {
    std::vector<Json> rows;
    if (auto e = admin.ListBosses(rows)) return failed(e);
    for (const auto& row : rows) {
      std::cout << Field(row, "objectId") << "  hp " << Field(row, "hp") << "  vit "
                << Field(row, "vit") << "  enemyid " << Field(row, "enemyid") << "\n";
    }
    return 0;
  }
  // At least three words, as cmd[2] is the ID and the flags start at index 3. A bare "boss refill"
  // gets the usage.
  if (cmd.size() >= 3 && cmd[0] == "boss" && cmd[1] == "refill") {
    std::map<std::string, std::string> flags;
    std::map<std::string, long long> n;
    if (!ParseFlags(cmd, 3, {"--hp"}, flags, error) || !Numbers(flags, {"--hp"}, n, error)) {
      return Fail(error);
    }
    if (auto e = admin.RefillBoss(cmd[2], n["--hp"])) return failed(e);
    std::cout << "boss " << cmd[2] << " has " << n["--hp"] << " hp\n";
    return 0;
  }
  if (cmd.size() >= 3 && cmd[0] == "zonbi" && cmd[1] == "points") {
    std::map<std::string, std::string> flags;
    std::map<std::string, long long> n;
    if (!ParseFlags(cmd, 3, {"--point"}, flags, error) || !Numbers(flags, {"--point"}, n, error))
      return Fail(error);
    if (auto e = admin.SetZonbiPoints(cmd[2], n["--point"])) return failed(e);
    std::cout << cmd[2] << " has " << n["--point"] << " Zonbi points\n";
    return 0;
  }
  if (cmd.size() == 1 && cmd[0] == "rank") {
    std::vector<Json> rows;
    if (auto e = admin.Rank(rows)) return failed(e);
    int rank = 0;
    for (const auto& row : rows) {
      // A row without a numeric level is ranked as level 0; get would throw on a value of the
      // wrong type.
      long long level =
          row.contains("level") && row["level"].is_number() ? row["level"].get<long long>() : 0;
      // Counted up before use, so the first row is rank 1. Rows keep the order the admin call gave
      // them, and equal levels still get different ranks.
      std::cout << pa::cloud::RankLine(++rank, level, row.value("playerName", "")) << "\n";
    }
    return 0;
  }
  if (cmd.size() == 2 && cmd[0] == "player" && cmd[1] == "list") {
    std::vector<Json> rows;
    if (auto e = admin.ListPlayers(rows)) return failed(e);
    for (const auto& row : rows) {
      std::cout << Field(row, "playerName") << "  Lv " << Field(row, "level") << "  exp "
                << Field(row, "exp") << "\n";
    }
    return 0;
  }
  if (cmd.size() == 3 && cmd[0] == "player" && cmd[1] == "show") return ShowPlayer(admin, cmd[2]);
  if (cmd.size() == 3 && cmd[0] == "push" && cmd[1] == "send") {
    // The text has to be one word of the command line, so it needs quoting in the shell: "push
    // send Hello all" unquoted is four words and prints the usage. The limit counts bytes, so a
    // text in UTF-8 may reach it with far fewer than 2048 characters.
    if (cmd[2].empty() || cmd[2].size() > kMaxPushBytes)
      return Fail("the text must be 1 to " + std::to_string(kMaxPushBytes) + " bytes");
    if (auto e = admin.SendPush(cmd[2])) return failed(e);
    std::cout << "notification sent\n";
    return 0;
  }
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Messages of the backends go to the error stream, so the tool's output stays parseable.
  spdlog::set_default_logger(spdlog::stderr_color_mt("arena-ctl"));
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string embedded, url, appId, keyFile;
  std::size_t i = 0;
  // Reads the backend options, which stand before the command, and stops at the first word without
  // "--". In "--embedded data boss create --hp 5" it stops at "boss" with i at 2, so --hp is left
  // for ParseFlags.
  for (; i < args.size() && args[i].starts_with("--"); i += 2) {
    if (args[i] == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (i + 1 >= args.size()) return Fail(args[i] + " needs a value");
    const std::string& value = args[i + 1];
    if (args[i] == "--embedded") {
      embedded = value;
    } else if (args[i] == "--parse") {
      url = value;
    } else if (args[i] == "--app-id") {
      appId = value;
    } else if (args[i] == "--master-key-file") {
      keyFile = value;
    } else if (args[i] == "--master-key") {
      // Has its own branch so the operator learns the right option. Words of a command line show
      // up in process lists and shell histories.
      return Fail("the master key is read from a file (--master-key-file), never the command line");
    } else {
      return Fail("unknown option " + args[i]);
    }
  }
  std::vector<std::string> command(args.begin() + static_cast<long>(std::min(i, args.size())),
                                   args.end());
  if (command.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  // Equal means both were given or neither was; exactly one backend must be chosen. An empty value
  // counts as not given.
  if (embedded.empty() == url.empty()) return Fail("give either --embedded DIR or --parse URL");

  std::string error;
  std::unique_ptr<CloudAdmin> admin;
  if (!embedded.empty()) {
    // A mistyped folder must not become a new, empty world; only init makes one.
    std::error_code ec;
    if (!std::filesystem::is_directory(embedded, ec)) {
      if (command[0] != "init") {
        return Fail("there is no folder " + embedded +
                    " (arena-ctl --embedded DIR init prepares a new one)");
      }
      // create_directories also returns false when there was nothing to create, so only an error
      // code makes this a failure.
      if (!std::filesystem::create_directories(embedded, ec) && ec) {
        return Fail("cannot make the folder " + embedded + ": " + ec.message());
      }
    }
    // Must come before the backend is opened below. With --parse this point is not reached, and
    // Run, which knows neither word, answers with the usage.
    if (command.size() == 1 && (command[0] == "check" || command[0] == "recover")) {
      return RepairCommand(command[0], embedded);
    }
    admin = CloudAdmin::Embedded(embedded, error);
  } else {
    if (appId.empty() || keyFile.empty()) {
      return Fail("--parse needs --app-id and --master-key-file");
    }
    struct stat st {};
    // The mask 077 covers the permission bits of the group and of others: mode 0640 leaves 040 and
    // warns, mode 0600 leaves 0. It is only a warning, and the key is still used.
    if (stat(keyFile.c_str(), &st) == 0 && (st.st_mode & 077)) {
      std::cerr << "arena-ctl: warning: " << keyFile << " is readable by others; chmod 600 it\n";
    }
    std::ifstream in(keyFile);
    if (!in) return Fail("cannot read " + keyFile);
    std::stringstream key;
    key << in.rdbuf();
    admin = CloudAdmin::Parse(url, appId, Trimmed(key.str()), error);
  }
  // Both ways of making the admin report failure as null with the reason in error, so one test
  // serves for both.
  if (!admin) return Fail(error);
  return Run(*admin, command);
}
