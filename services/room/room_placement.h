#pragma once
// Where a server of a fleet places its rooms. Alone, a server keeps every room it is asked for;
// in a fleet, each room name lives on one process, and a join that reaches another process is
// handed on to the owner with a ticket. The server's loop drives a placement as it drives its
// sockets: it watches fd() and calls Service() on every pass, so nothing here ever blocks.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pa::room {

struct PlaceAnswer {
  enum class Kind : std::uint8_t {
    Here,         // this process owns the room, or has just been given the free name
    There,        // another process owns it; a seat is reserved there for `ticket`
    Full,         // full with its players and the seats reserved for players on their way
    NoServer,     // no live process of the fleet takes new rooms
    Unreachable,  // the directory did not answer
  };
  Kind kind = Kind::Unreachable;
  std::string owner;      // the owning process's id
  std::string address;    // There: ADDR:PORT of the owner
  std::string wsAddress;  // There: ADDR:PORT of its WebSocket listener; empty: it has none
  std::uint8_t maxPlayers = 0;
  std::string ticket;  // There: what the player takes to the owner
};

struct AdmitAnswer {
  bool admitted = false;
  std::string reason;  // when refused
  std::string gameVersion;
  std::string room;
  std::uint8_t maxPlayers = 0;
  bool publishUserId = false;
};

class RoomPlacement {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~RoomPlacement() = default;

  // The socket to watch for reading (-1 when none), and the work of one pass of the loop.
  virtual int fd() const = 0;
  virtual void Service(Clock::time_point now) = 0;
  // The fleet knows this process is alive; while it is not, it takes no new rooms.
  virtual bool online() const = 0;

  // What this process holds; `open`: it takes new rooms.
  virtual void SetLoad(std::size_t players, bool open) = 0;
  virtual void RoomOpened(const std::string& gameVersion, const std::string& room,
                          std::uint8_t maxPlayers, std::size_t players) = 0;
  virtual void RoomPlayers(const std::string& gameVersion, const std::string& room,
                           std::size_t players) = 0;
  virtual void RoomClosed(const std::string& gameVersion, const std::string& room) = 0;

  // Where a join of a room this process does not hold goes; `done` runs in a later Service().
  virtual void Place(const std::string& gameVersion, const std::string& room,
                     std::uint8_t maxPlayers, bool publishUserId,
                     std::function<void(PlaceAnswer)> done) = 0;
  // A ticket a player brought: admitted once, here, before it expires.
  virtual AdmitAnswer Admit(std::string_view ticket) = 0;

  // Takes this process out of the fleet as it stops, waiting at most `limit`.
  virtual void Leave(std::chrono::milliseconds limit) = 0;
};

}  // namespace pa::room
