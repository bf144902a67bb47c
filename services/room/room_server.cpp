#include "services/room/room_server.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <spdlog/spdlog.h>

#include "services/room/enet_listener.h"
#include "services/room/room_core.h"
#include "services/room/room_placement.h"
#include "services/room/ws_listener.h"

namespace pa::room {

using Clock = RoomClock;

constexpr std::uint32_t kPlacementWatch = 0xffffffff;  // the directory's socket in epoll

struct RoomServer::Impl {
  RoomCore core;
  EnetListener enet{core};
  std::unique_ptr<WsListener> ws;  // when asked for
  int epoll = -1;                  // one readiness list for every host's socket
  std::vector<epoll_event> ready;
  RoomPlacement* placement = nullptr;
  int placementFd = -1;  // the directory's socket as the readiness list watches it

  explicit Impl(ServerSettings s) : core(std::move(s)) {}
  ~Impl() {
    if (epoll >= 0) ::close(epoll);
  }

  // Waits at most `wait` for a datagram on any host's socket or for WebSocket traffic; marks
  // the hosts that have datagrams.
  void WaitForTraffic(Clock::duration wait) {
    if (!ws) {
      WaitForDatagrams(wait);
      return;
    }
    // The WebSocket side waits for both. The hosts' readiness is read here, before and after:
    // an edge of the hosts' list that came while nobody watched is not lost.
    if (WaitForDatagrams(Clock::duration::zero()) > 0) wait = Clock::duration::zero();
    ws->Wait(epoll, wait);
    if (wait > Clock::duration::zero()) WaitForDatagrams(Clock::duration::zero());
  }

  int WaitForDatagrams(Clock::duration wait) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(wait, Clock::duration{}));
    const timespec waitSpec{static_cast<time_t>(ns.count() / 1000000000),
                            static_cast<long>(ns.count() % 1000000000)};
    const int n =
        ::epoll_pwait2(epoll, ready.data(), static_cast<int>(ready.size()), &waitSpec, nullptr);
    for (int i = 0; i < n; ++i) {
      const auto watch = ready[static_cast<std::size_t>(i)].data.u32;
      if (watch != kPlacementWatch) enet.MarkReadable(watch);
    }
    return n;
  }

  // The directory's answers wake the loop like a datagram does; its socket changes with
  // every reconnection.
  void WatchPlacement() {
    const int fd = placement->fd();
    if (fd == placementFd) return;
    if (placementFd >= 0) ::epoll_ctl(epoll, EPOLL_CTL_DEL, placementFd, nullptr);
    placementFd = fd;
    if (fd < 0) return;
    epoll_event watch{};
    watch.events = EPOLLIN;
    watch.data.u32 = kPlacementWatch;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &watch);
  }

  void RunOnce(std::uint32_t timeoutMs) {
    auto now = Clock::now();
    const auto most = std::min<Clock::duration>(std::chrono::milliseconds(timeoutMs),
                                                EnetListener::kServicePeriod);
    WaitForTraffic(std::min<Clock::duration>(core.nextDue() - now, most));
    enet.Service(Clock::now());
    // After the listeners: the joins they took go to the directory in this pass.
    core.Tick(Clock::now());
    if (placement) WatchPlacement();
    enet.Flush();
  }
};

RoomServer::RoomServer(ServerSettings settings)
    : impl_(std::make_unique<Impl>(std::move(settings))) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
RoomServer::~RoomServer() = default;

void RoomServer::SetPlacement(RoomPlacement* placement) {
  impl_->placement = placement;
  impl_->core.SetPlacement(placement);
}

bool RoomServer::Start(std::string* error) {
  auto& impl = *impl_;
  if (!impl.enet.Open(error)) return false;
  if (impl.core.settings().ws) {
    impl.ws = std::make_unique<WsListener>(impl.core);
    if (!impl.ws->Open(error)) return false;
    impl.core.SetStatsExtra([ws = impl.ws.get()] {
      const auto m = ws->Metrics();
      return fmt::format("ws {} refused {} backlog drops {} coalesced {}", m.connections,
                         m.refusedHandshakes, m.backlogDrops, m.coalescedStates);
    });
  }
  impl.epoll = ::epoll_create1(EPOLL_CLOEXEC);
  if (impl.epoll < 0) {
    if (error) *error = "no epoll";
    return false;
  }
  impl.ready.resize(impl.enet.Sockets() + 1);
  for (std::size_t i = 0; i < impl.enet.Sockets(); ++i) {
    epoll_event watch{};
    watch.events = EPOLLIN;
    watch.data.u32 = static_cast<std::uint32_t>(i);
    ::epoll_ctl(impl.epoll, EPOLL_CTL_ADD, impl.enet.Socket(i), &watch);
  }
  return true;
}

std::uint16_t RoomServer::Port() const {
  return impl_->enet.Port();
}

std::uint16_t RoomServer::WsPort() const {
  return impl_->ws ? impl_->ws->Port() : 0;
}

std::size_t RoomServer::Sockets() const {
  return impl_->enet.Sockets();
}

void RoomServer::RunOnce(std::uint32_t timeoutMs) {
  impl_->RunOnce(timeoutMs);
}

void RoomServer::Run(const std::atomic<bool>& stop) {
  // Relaxed order is enough, as the flag guards no other data. It is checked between passes, whose
  // wait RunOnce cuts to 5 ms.
  while (!stop.load(std::memory_order_relaxed))
    impl_->RunOnce(50);
  Shutdown();
}

void RoomServer::Shutdown() {
  auto& impl = *impl_;
  impl.core.CloseAll();
  // A short grace so the goodbyes reach the clients; silent ones are cut off.
  const auto until = Clock::now() + std::chrono::milliseconds(300);
  while (impl.core.connections() > 0 && Clock::now() < until) {
    impl.WaitForTraffic(std::chrono::milliseconds(10));
    impl.enet.ServiceAll();
  }
  impl.enet.ResetAll();
  if (impl.ws) impl.ws->ResetAll();
  if (impl.placement) impl.placement->Leave(std::chrono::milliseconds(500));
  impl.core.LogStats(Clock::now());
}

ServerMetrics RoomServer::Metrics() const {
  return impl_->core.Metrics();
}

std::string RoomServer::MetricsLine() const {
  return impl_->core.MetricsLine();
}

}  // namespace pa::room
