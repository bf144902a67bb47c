#include "services/room/host_group.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace pa::room {
namespace {

// Thousands of peers share the sockets: a burst that arrives while the loop is busy or is not
// scheduled overflows a small buffer, and every reliable datagram the kernel drops costs its
// sender a retransmission time-out (tens to hundreds of milliseconds). A server allowed to
// (CAP_NET_ADMIN) takes the size it asks for; others get what net.core.rmem_max and wmem_max
// allow; `shortfall` then says so.
void SizeSocketBuffers(int socket, std::size_t bytes, std::string* shortfall) {
  const int want = static_cast<int>(std::min<std::size_t>(bytes, 1u << 30));
  const std::pair<int, int> options[] = {{SO_RCVBUFFORCE, SO_RCVBUF}, {SO_SNDBUFFORCE, SO_SNDBUF}};
  for (const auto& [force, plain] : options) {
    if (::setsockopt(socket, SOL_SOCKET, force, &want, sizeof want) != 0)
      ::setsockopt(socket, SOL_SOCKET, plain, &want, sizeof want);
    int got = 0;
    socklen_t length = sizeof got;
    ::getsockopt(socket, SOL_SOCKET, plain, &got, &length);
    // Linux reports twice the size asked for, the other half being its own bookkeeping.
    if (got / 2 < want)
      *shortfall = fmt::format("socket {} buffer is {} bytes, not {}; raise net.core.{}",
                               plain == SO_RCVBUF ? "receive" : "send", got / 2, want,
                               plain == SO_RCVBUF ? "rmem_max" : "wmem_max");
  }
}

sockaddr_in SocketAddress(const ENetAddress& address) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = address.host;  // ENet keeps it in network order
  in.sin_port = htons(address.port);
  return in;
}

// A port the system has free right now, for a group asked to bind "any port".
bool FreePort(const ENetAddress& address, enet_uint16* port) {
  const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  auto in = SocketAddress(address);
  socklen_t length = sizeof in;
  const bool ok = ::bind(probe, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0 &&
                  ::getsockname(probe, reinterpret_cast<sockaddr*>(&in), &length) == 0;
  ::close(probe);
  *port = ntohs(in.sin_port);
  return ok;
}

// Sockets that share a port take whoever else asks with SO_REUSEPORT too, so a second room
// server started on the same port would silently get half of the first one's players. An
// abstract local socket named after the address is held for the server's life instead: the
// second server fails to take it and stops.
int LockPort(const std::string& host, enet_uint16 port) {
  const int lock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (lock < 0) return -1;
  sockaddr_un name{};
  name.sun_family = AF_UNIX;
  const auto text = fmt::format("pandora-arena-room {}:{}", host, port);
  const auto length = std::min(text.size(), sizeof name.sun_path - 1);
  std::memcpy(name.sun_path + 1, text.data(), length);  // sun_path[0] == 0: abstract
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
  if (::bind(lock, reinterpret_cast<sockaddr*>(&name), size) != 0) {
    ::close(lock);
    return -1;
  }
  return lock;
}

ENetHost* SharedHost(const ENetAddress& address, const HostGroupSettings& s) {
  ENetHost* host = enet_host_create(nullptr, s.slotsPerHost, s.channels, 0, 0);
  if (!host) return nullptr;
  const int on = 1;
  const auto in = SocketAddress(address);
  if (::setsockopt(host->socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
      ::bind(host->socket, reinterpret_cast<const sockaddr*>(&in), sizeof in) != 0) {
    enet_host_destroy(host);
    return nullptr;
  }
  host->address = address;
  return host;
}

}  // namespace

SlotWindow::SlotWindow(ENetHost* host) : host_(host), capacity_(host->peerCount) {
  // ENet 1.3 reads peerCount only as the bound of its slot walks and of valid peer ids;
  // another version keeps every slot shown.
  if (ENET_VERSION_MAJOR == 1 && ENET_VERSION_MINOR == 3)
    host_->peerCount = std::min(capacity_, kFirst);
}

void SlotWindow::Open() {
  host_->peerCount = capacity_;
}

void SlotWindow::Widen() {
  const std::size_t shown = host_->peerCount;
  if (shown >= capacity_) return;
  for (std::size_t i = shown - std::min(kWatch, shown); i < shown; ++i) {
    if (host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED) {
      host_->peerCount = std::min(capacity_, shown + std::max(2 * kWatch, shown / 2));
      return;
    }
  }
}

HostGroup::~HostGroup() {
  for (auto& w : windows_)
    w.Open();
  for (auto* host : hosts_)
    enet_host_destroy(host);
  if (portLock_ >= 0) ::close(portLock_);
}

bool HostGroup::Open(const HostGroupSettings& s, std::string* error) {
  ENetAddress address;
  if (enet_address_set_host_ip(&address, s.bindHost.c_str()) != 0) {
    *error = "bad bind address " + s.bindHost;
    return false;
  }
  address.port = s.port;
  const bool shared = s.hosts > 1;
  if (shared) {
    if (address.port == 0 && !FreePort(address, &address.port)) {
      *error = "no free port on " + s.bindHost;
      return false;
    }
    portLock_ = LockPort(s.bindHost, address.port);
    if (portLock_ < 0) {
      *error = fmt::format("{}:{} is taken by another room server", s.bindHost, address.port);
      return false;
    }
  }
  std::string shortfall;
  for (std::size_t i = 0; i < s.hosts; ++i) {
    ENetHost* host = shared ? SharedHost(address, s)
                            : enet_host_create(&address, s.slotsPerHost, s.channels, 0, 0);
    if (!host) {
      *error = fmt::format("cannot bind {}:{}", s.bindHost, address.port);
      return false;
    }
    host->maximumPacketSize = s.maximumPacketSize;
    if (s.socketBuffer > 0) SizeSocketBuffers(host->socket, s.socketBuffer, &shortfall);
    hosts_.push_back(host);
    windows_.emplace_back(host);
  }
  if (!shortfall.empty()) spdlog::warn("room: {}", shortfall);
  return true;
}

std::uint16_t HostGroup::Port() const {
  ENetAddress bound{};
  enet_socket_get_address(hosts_.front()->socket, &bound);
  return bound.port;
}

}  // namespace pa::room
