/*
 * Turns an address into a running room connection: it picks host and port, starts a server inside
 * this process where one is wanted, then creates the client and attaches the network objects to
 * it. Start fills the one state block that the accessors and the destructor read. It hands the
 * service out only once the client exists, which is why Pump and client() dereference it
 * unchecked.
 */
#include "services/room/room_service.h"

#include <spdlog/spdlog.h>

#include "platform/room.h"
#include "services/room/embedded_server.h"
#include "services/room/network_objects.h"
#include "services/room/room_address.h"
#include "services/room/room_client.h"

namespace pa::room {

struct RoomService::Impl {
  std::unique_ptr<EmbeddedRoomServer> server;
  std::unique_ptr<EnetRoomClient> client;
  ClientSettings settings;
};

RoomService::RoomService() : impl_(std::make_unique<Impl>()) {}

RoomService::~RoomService() {
  // The client is null when Start gave up early. Detach needs it alive, so it precedes the reset,
  // and the server goes last so that it outlives its client.
  if (impl_->client) NetworkObjects::Instance().Detach(*impl_->client);
  impl_->client.reset();
  impl_->server.reset();
}

std::unique_ptr<RoomService> RoomService::Start(const std::string& address, std::string* error) {
  std::unique_ptr<RoomService> service(new RoomService());
  auto& d = *service->impl_;
  if (address.empty()) {
    d.settings.host = "127.0.0.1";
    d.settings.port = kDefaultRoomPort;
    ServerSettings server;
    server.bindHost = d.settings.host;
    server.port = d.settings.port;
    std::string why;
    // Failure here is not an error for the caller: the reason is only logged, and the client is
    // still made for the same host and port.
    d.server = EmbeddedRoomServer::Start(server, &why);
    if (!d.server)
      spdlog::info("room: {}; using the room server already on {}:{}", why, d.settings.host,
                   d.settings.port);
  } else {
    RoomAddress parsed;
    std::string why;
    if (!ParseRoomAddress(address, parsed, why)) {
      if (error) *error = "the room server address must be ADDR:PORT: " + why;
      return nullptr;
    }
    d.settings.host = parsed.host;
    d.settings.port = parsed.port;
  }
  if (d.settings.port == 0) {
    // Port 0: a server of this run's own on a free port, so parallel runs never meet.
    ServerSettings server;
    server.bindHost = d.settings.host;
    server.port = 0;
    d.server = EmbeddedRoomServer::Start(server, error);
    if (!d.server) return nullptr;
    // The settings still hold 0 here; the client and port() need the port that was really bound.
    d.settings.port = d.server->Port();
  }
  d.client = std::make_unique<EnetRoomClient>(d.settings);
  AttachNetworkObjects(*d.client);
  return service;
}

void RoomService::Pump() {
  impl_->client->Pump();
}
RoomClient& RoomService::client() {
  return *impl_->client;
}
const std::string& RoomService::host() const {
  return impl_->settings.host;
}
std::uint16_t RoomService::port() const {
  return impl_->settings.port;
}
bool RoomService::embedded() const {
  return impl_->server != nullptr;
}

}  // namespace pa::room
