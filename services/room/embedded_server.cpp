/*
 * Start binds the port on the caller's thread, so a failure comes back as null, and only then
 * hands the server to its own thread, which the destructor stops and joins.
 */
#include "services/room/embedded_server.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <thread>

namespace pa::room {

struct EmbeddedRoomServer::Impl {
  std::unique_ptr<RoomServer> server;
  std::atomic<bool> stop{false};
  std::thread thread;
  std::uint16_t port = 0;
};

EmbeddedRoomServer::EmbeddedRoomServer() : impl_(std::make_unique<Impl>()) {}

EmbeddedRoomServer::~EmbeddedRoomServer() {
  impl_->stop = true;
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::unique_ptr<EmbeddedRoomServer> EmbeddedRoomServer::Start(ServerSettings settings,
                                                              std::string* error) {
  // An in-process server takes at most 64 peers: a setting of 500 becomes 64, while 8 stays 8.
  settings.maxPeers = std::min<std::size_t>(settings.maxPeers, 64);
  auto server = std::make_unique<RoomServer>(settings);
  if (!server->Start(error)) return nullptr;
  std::unique_ptr<EmbeddedRoomServer> embedded(new EmbeddedRoomServer());
  auto& impl = *embedded->impl_;
  impl.port = server->Port();
  impl.server = std::move(server);
  spdlog::info("room: in-process server on {}:{}", settings.bindHost, impl.port);
  // The thread refers to Impl, whose heap address stays put when the returned pointer moves; port
  // and server are set before it starts.
  impl.thread = std::thread([&impl] { impl.server->Run(impl.stop); });
  return embedded;
}

std::uint16_t EmbeddedRoomServer::Port() const {
  return impl_->port;
}

}  // namespace pa::room
