// arena-room: the real-time room server. One single-threaded loop; SIGTERM or SIGINT ends it
// cleanly after telling every connected player. With --directory it is one process of a fleet
// that shares one room directory in Redis; --status prints that directory and exits.

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "services/fleet/fleet_status.h"
#include "services/fleet/fleet_ticket.h"
#include "services/fleet/room_directory.h"
#include "services/room/protocol.h"
#include "services/room/room_address.h"
#include "services/room/room_server.h"

namespace {

// Written by the signal handler and passed to server.Run, which ends once it is true.
std::atomic<bool> stopRequested{false};

// Only stores a flag. A signal can interrupt any code, even an allocation or a log call, so
// telling the players and closing down is left to the loop in Run.
void OnSignal(int) {
  stopRequested = true;
}

// Goes to standard error even for --help, which keeps standard output for the lines that tools
// read. The text is a printf format whose one %s takes the subprotocol name, so a literal percent
// sign in it would have to be doubled.
void Usage() {
  std::fprintf(
      stderr,
      "usage: arena-room [--bind ADDR:PORT] [--max-peers N] [--sockets N]\n"
      "                  [--max-rooms N] [--max-per-address N] [--max-objects N]\n"
      "                  [--player-templates PATH,...] [--room-templates PATH,...]\n"
      "                  [--max-players N] [--max-name BYTES] [--max-room-name BYTES]\n"
      "                  [--max-payload BYTES] [--rate MSGS_PER_SECOND]\n"
      "                  [--timeout-ms MS] [--tick-hz HZ] [--stats-seconds S] [--stats]\n"
      "                  [--ws-bind ADDR:PORT [--ws-origin ORIGIN]... [--ws-backlog BYTES]]\n"
      "                  [--directory redis://ADDR:PORT --public ADDR[:PORT]\n"
      "                   [--public-ws ADDR[:PORT]] --fleet-secret-file FILE]\n"
      "                  [--quiet]\n"
      "       arena-room --status --directory redis://ADDR:PORT\n"
      "\n"
      "--ws-bind also listens for browsers over WebSocket (subprotocol %s), in\n"
      "the same rooms; --ws-origin allows only pages of that origin (repeatable, e.g.\n"
      "https://play.example.org); --ws-backlog drops a player with more unsent bytes\n"
      "(65536). TLS (wss://) is a reverse proxy's work in front of it.\n"
      "\n"
      "--directory makes it one process of a fleet sharing that room directory; players\n"
      "are sent to it at --public (its port left out: the bound one), browsers at --public-ws\n"
      "(by default --public's host and the WebSocket port); the fleet's ticket key\n"
      "is read from --fleet-secret-file. --status prints the fleet and exits.\n"
      "\n"
      "--max-per-address (16) caps the connections from one address: raise it for load\n"
      "tests that run many players from one machine. --max-objects (16) caps the live\n"
      "objects one player has made. --player-templates (Player/Moulds/Player) and\n"
      "--room-templates (Game/GameRule, the master client only) list what players may\n"
      "instantiate.\n",
      pa::room::kWebSocketSubprotocol);
}

// Fills the bind host and port only after the whole address has parsed; on failure the settings
// stay as they were.
bool ParseBind(const std::string& text, pa::room::ServerSettings& s, std::string& error) {
  pa::room::RoomAddress address;
  if (!pa::room::ParseRoomAddress(text, address, error)) return false;
  s.bindHost = address.host;
  s.port = address.port;
  return true;
}

// Reads each numeric option as a double, so "1e3" is accepted as 1000. The first two tests reject
// text with no number and text with something after it, such as "10x". Options stored as integers
// drop the fraction in their cast: 2.5 peers become 2.
bool ParseNumber(const char* text, double min, double max, double& out) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The log goes to standard error, so standard output starts with the "listening" line
  // that tools read, and carries nothing else but what --stats asks for.
  spdlog::default_logger()->sinks() = {std::make_shared<spdlog::sinks::stderr_color_sink_mt>()};
  pa::room::ServerSettings s;
  std::string directory, publicAddress, publicWs, secretFile;
  bool status = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the number after the current option and moves i past it, which works because i is
    // captured by reference. It ends the process on a bad value, since its callers use the result
    // inside an expression and have no error to test. Nothing has been started by then. The bounds
    // also keep the casts below in range: 255 is the most a uint8_t holds.
    auto value = [&](double min, double max) -> double {
      double v = 0;
      if (i + 1 >= argc || !ParseNumber(argv[i + 1], min, max, v)) {
        std::fprintf(stderr, "arena-room: %s needs a number from %g to %g\n", arg.c_str(), min,
                     max);
        std::exit(2);
      }
      ++i;
      return v;
    };
    if (arg == "--bind") {
      // Preset for the case where the address is missing: the test then stops before ParseBind,
      // which would otherwise supply the reason.
      std::string error = "needs ADDR:PORT";
      if (i + 1 >= argc || !ParseBind(argv[i + 1], s, error)) {
        std::fprintf(stderr, "arena-room: --bind: %s\n", error.c_str());
        return 2;
      }
      ++i;
    } else if (arg == "--ws-bind") {
      pa::room::RoomAddress address;
      std::string error = "needs ADDR:PORT";
      if (i + 1 >= argc || !pa::room::ParseRoomAddress(argv[i + 1], address, error)) {
        std::fprintf(stderr, "arena-room: --ws-bind: %s\n", error.c_str());
        return 2;
      }
      // Only this option turns the WebSocket listener on; an origin or backlog given without it
      // starts none.
      s.ws = true;
      s.wsBindHost = address.host;
      s.wsPort = address.port;
      ++i;
    } else if (arg == "--ws-origin") {
      if (i + 1 >= argc || std::strlen(argv[i + 1]) == 0) {
        std::fprintf(stderr, "arena-room: --ws-origin needs an origin such as https://host\n");
        return 2;
      }
      // Adds to the list, so every --ws-origin counts, while for single-valued options the last
      // one given wins.
      s.wsOrigins.push_back(argv[++i]);
    } else if (arg == "--ws-backlog") {
      s.wsBacklog = static_cast<std::size_t>(value(1024, 64 * 1024 * 1024));
    } else if (arg == "--max-peers") {
      s.maxPeers = static_cast<std::size_t>(value(1, 65535));
    } else if (arg == "--sockets") {
      s.sockets = static_cast<std::size_t>(value(1, 128));
    } else if (arg == "--max-rooms") {
      s.maxRooms = static_cast<std::size_t>(value(1, 1e6));
    } else if (arg == "--max-per-address") {
      s.maxPeersPerAddress = static_cast<std::size_t>(value(1, 65535));
    } else if (arg == "--max-objects") {
      s.maxObjectsPerPlayer = static_cast<std::size_t>(value(1, 65535));
    } else if (arg == "--player-templates" || arg == "--room-templates") {
      if (i + 1 >= argc || std::strlen(argv[i + 1]) == 0) {
        std::fprintf(stderr, "arena-room: %s needs template paths, separated by commas\n",
                     arg.c_str());
        return 2;
      }
      auto& list = arg == "--player-templates" ? s.playerTemplates : s.roomTemplates;
      // The paths given replace the list, including its defaults and any earlier use of the same
      // option.
      list.clear();
      // Cuts at commas and skips empty pieces. "a,,b" gives "a", then finds a comma at 0 and adds
      // nothing, then takes "b" to the end and leaves rest empty, which ends the loop.
      for (std::string_view rest = argv[++i]; !rest.empty();) {
        const auto comma = rest.find(',');
        if (comma != 0) list.emplace_back(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      }
    } else if (arg == "--max-players") {
      s.maxPlayersCap = static_cast<std::uint8_t>(value(1, 255));
    } else if (arg == "--max-name") {
      s.maxPlayerName = static_cast<std::size_t>(value(1, 1024));
    } else if (arg == "--max-room-name") {
      s.maxRoomName = static_cast<std::size_t>(value(1, 1024));
    } else if (arg == "--max-payload") {
      s.maxPayload = static_cast<std::size_t>(value(64, 65536));
    } else if (arg == "--rate") {
      s.messagesPerSecond = value(1, 1e6);
    } else if (arg == "--timeout-ms") {
      s.timeoutMs = static_cast<std::uint32_t>(value(100, 600000));
    } else if (arg == "--tick-hz") {
      s.tickHz = static_cast<int>(value(1, 1000));
    } else if (arg == "--stats-seconds") {
      s.statsSeconds = static_cast<int>(value(1, 3600));
    } else if (arg == "--stats") {
      s.statsToStdout = true;
    } else if (arg == "--directory" || arg == "--public" || arg == "--public-ws" ||
               arg == "--fleet-secret-file") {
      // Checks only that a word follows. An empty value is stored and later treated as if the
      // option had not been given. The conditional below yields the chosen string itself, so the
      // assignment goes straight into it.
      if (i + 1 >= argc) {
        std::fprintf(stderr, "arena-room: %s needs a value\n", arg.c_str());
        return 2;
      }
      (arg == "--directory"   ? directory
       : arg == "--public"    ? publicAddress
       : arg == "--public-ws" ? publicWs
                              : secretFile) = argv[++i];
    } else if (arg == "--status") {
      status = true;
    } else if (arg == "--quiet") {
      // Hides the log's info lines only; the "listening" line is printed without the log and still
      // appears.
      spdlog::set_level(spdlog::level::warn);
    } else if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    } else {
      std::fprintf(stderr, "arena-room: unknown option %s\n", arg.c_str());
      Usage();
      return 2;
    }
  }

  // Parsed once, for both --status and joining the fleet.
  pa::room::RoomAddress redis;
  if (!directory.empty()) {
    std::string error;
    if (!pa::room::ParseRedisUrl(directory, redis, error)) {
      std::fprintf(stderr, "arena-room: --directory: %s\n", error.c_str());
      return 2;
    }
  }
  // Answers and leaves before any signal handler or socket is set up, so it can run beside a live
  // server. Exit code 1 means the directory could not be read, 2 a wrong command line.
  if (status) {
    if (directory.empty()) {
      std::fprintf(stderr, "arena-room: --status needs --directory redis://ADDR:PORT\n");
      return 2;
    }
    pa::fleet::FleetStatus fleet;
    std::string error;
    if (!pa::fleet::ReadFleetStatus({redis.host, redis.port}, std::chrono::seconds(3), fleet,
                                    error)) {
      std::fprintf(stderr, "arena-room: %s\n", error.c_str());
      return 1;
    }
    std::fputs(pa::fleet::FormatFleetStatus(fleet).c_str(), stdout);
    return 0;
  }
  // Declared before the server, so it is destroyed after it: the server is given a plain pointer
  // to this object and must not outlive it.
  std::unique_ptr<pa::fleet::RoomDirectory> fleetDirectory;
  pa::fleet::DirectorySettings fleetSettings;
  if (!directory.empty()) {
    // Players are sent to this address by the other processes, so it must be one they reach;
    // its port may be left out to mean the one bound.
    pa::room::RoomAddress reached;
    std::string error;
    // ParseRoomAddress is given a port in either case, so "host" is checked as "host:0". The 0 is
    // only for the check; publicAddress keeps its short form until the bound port is known.
    const bool withPort = publicAddress.find(':') != std::string::npos;
    if (publicAddress.empty() ||
        !pa::room::ParseRoomAddress(withPort ? publicAddress : publicAddress + ":0", reached,
                                    error)) {
      std::fprintf(stderr, "arena-room: --directory needs --public ADDR[:PORT]%s%s\n",
                   error.empty() ? "" : ": ", error.c_str());
      return 2;
    }
    if (secretFile.empty()) {
      std::fprintf(stderr, "arena-room: --directory needs --fleet-secret-file FILE\n");
      return 2;
    }
    if (!pa::fleet::ReadFleetSecret(secretFile, fleetSettings.secret, error)) {
      std::fprintf(stderr, "arena-room: %s\n", error.c_str());
      return 2;
    }
    fleetSettings.redis = {redis.host, redis.port};
    fleetSettings.publicAddress = publicAddress;
  } else if (!publicAddress.empty() || !publicWs.empty() || !secretFile.empty()) {
    std::fprintf(
        stderr,
        "arena-room: --public, --public-ws and --fleet-secret-file belong to --directory\n");
    return 2;
  }

  // Installed before the server starts, so a stop request during start-up is remembered and not
  // answered by the default, which kills the process.
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  // Writing to a connection the other side has closed raises SIGPIPE, which ends the process by
  // default. Ignored, the write just returns an error.
  std::signal(SIGPIPE, SIG_IGN);

  pa::room::RoomServer server(s);
  std::string error;
  // Has to come before the public addresses are completed, because a requested port 0 becomes a
  // real number only once the socket is bound.
  if (!server.Start(&error)) {
    spdlog::error("room: {}", error);
    return 1;
  }
  const unsigned port = server.Port();
  if (!directory.empty()) {
    // "host" with bound port 7000 becomes "host:7000"; a port given by the operator stays, as it
    // may differ from the bound one behind a forwarding router.
    if (fleetSettings.publicAddress.find(':') == std::string::npos)
      fleetSettings.publicAddress += ":" + std::to_string(port);
    // Browsers are handed to the owner's WebSocket listener: --public-ws, or --public's host
    // with the port bound.
    if (s.ws) {
      const auto& pub = fleetSettings.publicAddress;
      // The public address has a port by now, so rfind finds a colon: "host:7000" is cut to "host"
      // and, with the WebSocket on 7001, becomes "host:7001". A --public-ws that names its own
      // port is left alone.
      fleetSettings.publicWsAddress = publicWs.empty() ? pub.substr(0, pub.rfind(':')) : publicWs;
      if (fleetSettings.publicWsAddress.find(':') == std::string::npos)
        fleetSettings.publicWsAddress += ":" + std::to_string(server.WsPort());
    }
    fleetDirectory = std::make_unique<pa::fleet::RoomDirectory>(fleetSettings);
    // Set before Run, so no player is served without the directory.
    server.SetPlacement(fleetDirectory.get());
    spdlog::info("fleet: process {} joins the directory at {}:{} as {}",
                 fleetDirectory->processId(), redis.host, redis.port, fleetSettings.publicAddress);
  }
  spdlog::info("room: listening on {} port {} ({} sockets)", s.bindHost, port, server.Sockets());
  // Tools and tests read the bound port from this line when they asked for port 0.
  std::printf("listening %s %u\n", s.bindHost.c_str(), port);
  if (s.ws) {
    spdlog::info("room: WebSocket on {} port {}", s.wsBindHost, server.WsPort());
    std::printf("ws-listening %s %u\n", s.wsBindHost.c_str(), server.WsPort());
  }
  // Standard output is buffered when it goes to a pipe, and Run does not return until the server
  // stops. Without the flush a waiting tool would not see the port.
  std::fflush(stdout);
  server.Run(stopRequested);
  spdlog::info("room: stopped");
  return 0;
}
