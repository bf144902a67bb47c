#pragma once
// The server's ENet hosts. A host walks every peer slot it shows on each service call and
// each flush, so a server for thousands of players spreads them over several hosts that
// share one UDP port (SO_REUSEPORT): the kernel keeps each player's datagrams on one socket,
// picked by the player's address, and a pass over one socket walks that host's players only.

#include <enet/enet.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pa::room {

struct HostGroupSettings {
  std::string bindHost;
  std::uint16_t port = 0;  // 0: any free port
  std::size_t hosts = 1;
  std::size_t slotsPerHost = 64;
  std::size_t channels = 2;
  std::size_t maximumPacketSize = 64 * 1024;
  std::size_t socketBuffer = 0;  // bytes asked for each socket; 0 keeps ENet's
};

// ENet walks every allocated slot, free ones too, so a host made for 4,000 players that holds
// 200 spends most of its time on empty slots. A new connection always takes the lowest free
// slot; the window therefore shows ENet only the slots up to a little above the highest one
// in use (ENetHost::peerCount) and widens that before the free ones above run out. It never
// narrows: a slot outside the window would stop hearing its peer.
class SlotWindow {
 public:
  static constexpr std::size_t kFirst = 64;  // slots shown at start
  static constexpr std::size_t kWatch = 32;  // top slots that must stay free

  explicit SlotWindow(ENetHost* host);
  // Before the host is destroyed, so ENet releases every slot it made.
  void Open();
  // Once per pass: cheap, it looks at the top few slots only.
  void Widen();

 private:
  ENetHost* host_;
  std::size_t capacity_;
};

class HostGroup {
 public:
  HostGroup() = default;
  ~HostGroup();
  HostGroup(const HostGroup&) = delete;
  HostGroup& operator=(const HostGroup&) = delete;

  // Binds every host to the one address; false (with a reason) when it is taken or bad.
  bool Open(const HostGroupSettings& settings, std::string* error);
  std::size_t Size() const { return hosts_.size(); }
  ENetHost* Host(std::size_t i) const { return hosts_[i]; }
  SlotWindow& Window(std::size_t i) { return windows_[i]; }
  std::uint16_t Port() const;

 private:
  std::vector<ENetHost*> hosts_;
  std::vector<SlotWindow> windows_;
  int portLock_ = -1;
};

}  // namespace pa::room
