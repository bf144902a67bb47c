// The room service over the network: ENet to a named server or to one inside this process, or
// WebSocket to a server's ws:// listener.

#include <spdlog/spdlog.h>

#include "services/room/embedded_server.h"
#include "services/room/room_address.h"
#include "services/room/room_client.h"
#include "services/room/room_service.h"

namespace pa::room {

std::unique_ptr<RoomService> RoomService::Start(const std::string& address, std::string* error) {
  ClientSettings settings;
  std::shared_ptr<EmbeddedRoomServer> server;
  if (IsWsRoomAddress(address)) {
    RoomAddress parsed;
    std::string why;
    if (!ParseWsRoomAddress(address, parsed, why)) {
      if (error) *error = "the room server address must be ws://ADDR:PORT: " + why;
      return nullptr;
    }
    settings.host = parsed.host;
    settings.port = parsed.port;
    auto client = std::make_unique<LinkRoomClient>(MakeWsClientLink(settings));
    return std::unique_ptr<RoomService>(
        new RoomService(std::move(client), nullptr, settings.host, settings.port));
  }
  if (address.empty()) {
    settings.host = "127.0.0.1";
    settings.port = kDefaultRoomPort;
    ServerSettings serverSettings;
    serverSettings.bindHost = settings.host;
    serverSettings.port = settings.port;
    std::string why;
    server = EmbeddedRoomServer::Start(serverSettings, &why);
    if (!server)
      spdlog::info("room: {}; using the room server already on {}:{}", why, settings.host,
                   settings.port);
  } else {
    std::vector<RoomAddress> parsed;
    std::string why;
    if (!ParseRoomAddressList(address, parsed, why)) {
      if (error) *error = "the room server address must be ADDR:PORT: " + why;
      return nullptr;
    }
    settings.host = parsed[0].host;
    settings.port = parsed[0].port;
    // The other servers of a fleet, tried in turn when one does not answer.
    settings.alternates.assign(parsed.begin() + 1, parsed.end());
  }
  if (settings.port == 0) {
    // Port 0: a server of this run's own on a free port, so parallel runs never meet.
    ServerSettings serverSettings;
    serverSettings.bindHost = settings.host;
    serverSettings.port = 0;
    server = EmbeddedRoomServer::Start(serverSettings, error);
    if (!server) return nullptr;
    settings.port = server->Port();
  }
  auto client = std::make_unique<EnetRoomClient>(settings);
  return std::unique_ptr<RoomService>(
      new RoomService(std::move(client), std::move(server), settings.host, settings.port));
}

}  // namespace pa::room
