#pragma once
// What a room server is told at start and what it counts, whatever carries its players.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pa::room {

struct ServerSettings {
  std::string bindHost = "127.0.0.1";
  std::uint16_t port = 5055;  // 0: any free port (one host only)
  std::size_t maxPeers = 4000;
  std::size_t sockets = 0;  // sharing the port; 0: one per 512 peers
  std::size_t maxRooms = 2000;
  std::uint8_t maxPlayersCap = 16;  // a room asking for 0 or more gets this
  std::size_t maxPlayerName = 32;   // bytes
  std::size_t maxRoomName = 64;
  std::size_t maxGameVersion = 32;
  std::size_t maxPath = 128;
  std::size_t maxMethod = 64;
  std::size_t maxPayload = 1200;  // bytes of one message
  std::size_t maxObjectsPerRoom = 256;
  // Connections from one address: one machine cannot fill the server. Load tests that run
  // many players from one machine raise it (arena-room --max-per-address).
  std::size_t maxPeersPerAddress = 16;
  // Networked objects one player has made and that are still live, its room objects included.
  std::size_t maxObjectsPerPlayer = 16;
  // The templates the game instantiates over the network: a player's own objects, and the
  // room objects that only the master client makes.
  std::vector<std::string> playerTemplates = {"Player/Moulds/Player"};
  std::vector<std::string> roomTemplates = {"Game/GameRule"};
  double messagesPerSecond = 120;   // per peer, burst of one second
  std::uint32_t timeoutMs = 10000;  // a silent peer is dropped after this
  std::uint32_t helloTimeoutMs = 5000;
  std::size_t socketBuffer = 8 * 1024 * 1024;  // bytes, per host socket
  int tickHz = 30;                             // synchronisation is coalesced per tick
  int statsSeconds = 10;
  bool statsToStdout = false;

  // The WebSocket listener for browsers, off unless wsBind is set ("ADDR:PORT"; port 0: any).
  std::string wsBindHost;
  std::uint16_t wsPort = 0;
  bool ws = false;
  std::vector<std::string> wsOrigins;  // pages allowed to connect; empty: any
  std::size_t wsBacklog = 64 * 1024;   // unsent bytes a connection may hold before it is dropped
  std::size_t wsSocketBuffer = 16 * 1024;  // the kernel's send buffer of each connection
};

// What the server counts; per-second figures cover the last stats interval.
struct ServerMetrics {
  std::size_t peers = 0;
  std::size_t rooms = 0;
  std::uint64_t messagesIn = 0;
  std::uint64_t messagesOut = 0;
  std::uint64_t dropsMalformed = 0;
  std::uint64_t dropsRate = 0;
  std::uint64_t dropsRefused = 0;  // ownership and permission refusals
  std::uint64_t timeouts = 0;
  std::uint64_t joins = 0;
  double relayP99Us = 0;  // receipt to relay queued, last interval
  double relayMaxUs = 0;
};

}  // namespace pa::room
