#pragma once
// The fleet's room directory, in Redis: which process of the fleet owns which room name, and
// which processes are alive, where players reach them and how many players they hold. A
// process's entry lives for a few seconds and its owner renews it every second; a name whose
// owner's entry is gone is free, so a process that dies takes its names with it.
//
// Keys (a room's key holds its game version and its name, so versions never meet):
//   pa:proc:ID          hash  addr, ws, players, rooms, open   (expires)
//   pa:load             zset  ID -> players, the least loaded first
//   pa:room:VLEN:VN     hash  owner, max, taken            (expires)
//   pa:seats:VLEN:VN    zset  ticket id -> expiry, seats reserved for players on their way
//
// The directory runs inside the server's one loop and never blocks it: every call answers
// through a callback run by a later Service().

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/fleet/fleet_ticket.h"
#include "services/fleet/redis_link.h"
#include "services/room/room_placement.h"

namespace pa::fleet {

struct DirectorySettings {
  RedisEndpoint redis;
  std::string publicAddress;    // ADDR:PORT where players reach this process
  std::string publicWsAddress;  // ADDR:PORT of its WebSocket listener; empty: none
  std::string secret;           // the fleet's ticket key
  std::chrono::milliseconds renewEvery{1000};
  std::chrono::milliseconds entryLife{3000};  // a dead process's entry is gone after this
  // A room's entry lives longer and is renewed less often: a name whose owner's process entry
  // is gone is free at once, so liveness needs only the process entry.
  std::chrono::milliseconds roomLife{30000};
  std::chrono::milliseconds roomRenewEvery{10000};
  std::chrono::milliseconds ticketLife{4000};
};

class RoomDirectory final : public room::RoomPlacement {
 public:
  using Clock = RedisLink::Clock;

  explicit RoomDirectory(DirectorySettings settings);
  ~RoomDirectory();
  RoomDirectory(const RoomDirectory&) = delete;
  RoomDirectory& operator=(const RoomDirectory&) = delete;

  const std::string& processId() const { return id_; }
  // Drives the link and renews this process's entries when they are due.
  void Service(Clock::time_point now) override;
  int fd() const override { return link_->fd(); }
  // Registered and renewed within an entry's life.
  bool online() const override { return online_; }

  // Sent with every renewal.
  void SetLoad(std::size_t players, bool open) override;
  // The rooms this process owns, kept in the directory for as long as they live here.
  void RoomOpened(const std::string& gameVersion, const std::string& room, std::uint8_t maxPlayers,
                  std::size_t players) override;
  void RoomPlayers(const std::string& gameVersion, const std::string& room,
                   std::size_t players) override;
  void RoomClosed(const std::string& gameVersion, const std::string& room) override;

  // Finds the room's owner, or gives the free name to the least loaded live process (perhaps
  // this one), and reserves a seat when the owner is another process.
  void Place(const std::string& gameVersion, const std::string& room, std::uint8_t maxPlayers,
             bool publishUserId, std::function<void(room::PlaceAnswer)> done) override;
  // An admitted ticket's seat reservation is dropped from the directory: the seat is taken.
  room::AdmitAnswer Admit(std::string_view ticket) override;

  // Takes this process's entries out of the directory.
  void Leave(std::chrono::milliseconds limit) override;

  static std::string RoomKey(const std::string& gameVersion, const std::string& room);

 private:
  struct Owned {
    std::string version, name;
    std::uint8_t maxPlayers = 0;
    std::size_t players = 0;
  };
  void Renew(Clock::time_point now);
  void SetOnline(bool online, const char* why);

  DirectorySettings settings_;
  std::string id_;
  TicketBook tickets_;
  std::map<std::string, Owned> owned_;  // by room key
  std::size_t players_ = 0;
  bool open_ = true;
  bool online_ = false;
  bool renewing_ = false;
  std::size_t lastLost_ = 0;  // rooms another process holds too, at the last renewal
  Clock::time_point nextRenew_{};
  Clock::time_point nextRoomRenew_{};
  Clock::time_point lastRenewed_{};
  // Last: its destruction answers waiting commands, whose callbacks use the members above.
  std::unique_ptr<RedisLink> link_;
};

}  // namespace pa::fleet
