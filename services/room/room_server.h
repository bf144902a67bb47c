#pragma once
// The room server: one single-threaded event loop over one or more ENet hosts. It keeps the
// rooms, relays remote calls, events and objects between the players of a room, stamps each
// message with its sender's actor number and drops what a sender may not do.

#include <atomic>
#include <cstdint>
#include <memory>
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
  double messagesPerSecond = 120;   // per peer, burst of one second
  std::uint32_t timeoutMs = 10000;  // a silent peer is dropped after this
  std::uint32_t helloTimeoutMs = 5000;
  std::size_t socketBuffer = 8 * 1024 * 1024;  // bytes, per host socket
  int tickHz = 30;                             // synchronisation is coalesced per tick
  int statsSeconds = 10;
  bool statsToStdout = false;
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

class RoomServer {
 public:
  explicit RoomServer(ServerSettings settings);
  ~RoomServer();
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  // Binds the hosts; false (with a reason) when an address is taken or bad.
  bool Start(std::string* error);
  // The port actually bound, and how many sockets share it.
  std::uint16_t Port() const;
  std::size_t Sockets() const;
  // Services the network once, waiting at most `timeoutMs` for traffic.
  void RunOnce(std::uint32_t timeoutMs);
  // Loops until `stop` turns true, then says goodbye to every peer.
  void Run(const std::atomic<bool>& stop);
  void Shutdown();

  ServerMetrics Metrics() const;
  std::string MetricsLine() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pa::room
