#pragma once
// The rooms and their relay, over abstract connections: it keeps the rooms, relays remote
// calls, events and objects between the players of a room, stamps each message with its
// sender's actor number and drops what a sender may not do. Transports feed it connections
// and messages; it owns no socket and no thread, so one loop can run it beside any number of
// transports (arena-room), and a page can run it in memory beside its own client.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "services/room/server_settings.h"
#include "services/room/server_transport.h"

namespace pa::room {

class RoomPlacement;

using RoomClock = std::chrono::steady_clock;

class RoomCore {
 public:
  explicit RoomCore(ServerSettings settings);
  ~RoomCore();
  RoomCore(const RoomCore&) = delete;
  RoomCore& operator=(const RoomCore&) = delete;

  const ServerSettings& settings() const;
  // Makes this one process of a fleet: rooms it does not hold are placed by `placement`,
  // which must outlive the core; Tick drives it.
  void SetPlacement(RoomPlacement* placement);

  // A new connection on `transport`, known there as `handle`. Returns the id the transport
  // passes back with its messages. Past the server's player limit the connection is told
  // "the server is full" and closed.
  int Open(ServerTransport& transport, std::uint32_t handle, const PeerAddress& address);
  // One message as it came off the wire, received at `received`.
  void Receive(int id, std::span<const std::uint8_t> bytes, RoomClock::time_point received);
  // The connection is gone (a goodbye, a time-out, or after Close); its room hears it leave.
  void Closed(int id);

  // The work that is due: a slice of the tick's states, the sweep of connections that never
  // said hello, the metrics line, the fleet's directory.
  void Tick(RoomClock::time_point now);
  // When Tick has the next slice of states to send.
  RoomClock::time_point nextDue() const;

  // Asks every transport to close every connection, as the server stops.
  void CloseAll();
  std::size_t connections() const;
  // Figures of the transports, appended to the metrics line.
  void SetStatsExtra(std::function<std::string()> extra);
  // Logs the metrics line now (and prints it with --stats).
  void LogStats(RoomClock::time_point now);

  ServerMetrics Metrics() const;
  std::string MetricsLine() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pa::room
