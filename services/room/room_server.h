#pragma once
// The room server: one single-threaded event loop over its listeners (ENet hosts sharing one
// UDP port; WebSocket for browsers when asked) and the rooms of RoomCore.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/room/server_settings.h"

namespace pa::room {

class RoomPlacement;

class RoomServer {
 public:
  explicit RoomServer(ServerSettings settings);
  ~RoomServer();
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  // Binds the hosts; false (with a reason) when an address is taken or bad.
  bool Start(std::string* error);
  // Makes this server one process of a fleet: rooms it does not hold are placed by
  // `placement`, which must outlive the server. Before the loop runs.
  void SetPlacement(RoomPlacement* placement);
  // The port actually bound, and how many sockets share it.
  std::uint16_t Port() const;
  std::size_t Sockets() const;
  // The WebSocket listener's port; 0 without one.
  std::uint16_t WsPort() const;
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
