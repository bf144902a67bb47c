/*
 * Ties a room client to whatever serves it, and gives the frame loop one call that drives them.
 * The factories build a client over an in-memory room or a browser link and pass it to the private
 * constructor, which attaches the network objects. Teardown detaches those first, then drops the
 * client, then the server.
 */
#include "services/room/room_service.h"

#include "platform/room.h"
#include "services/room/local_room.h"
#include "services/room/network_objects.h"
#include "services/room/room_client.h"

namespace pa::room {

struct RoomService::Impl {
  std::shared_ptr<void> server;  // an in-process server, or null when it is another's
  LocalRoom* local = nullptr;    // the server when it is joined in memory: pumped here
  std::unique_ptr<LinkRoomClient> client;
  std::string host;
  std::uint16_t port = 0;
};

RoomService::RoomService(std::unique_ptr<LinkRoomClient> client, std::shared_ptr<void> server,
                         std::string host, std::uint16_t port)
    : impl_(std::make_unique<Impl>()) {
  impl_->server = std::move(server);
  impl_->client = std::move(client);
  impl_->host = std::move(host);
  impl_->port = port;
  AttachNetworkObjects(*impl_->client);
}

RoomService::~RoomService() {
  NetworkObjects::Instance().Detach(*impl_->client);
  impl_->client.reset();
  impl_->server.reset();
}

std::unique_ptr<RoomService> RoomService::StartLocal() {
  auto room = std::make_shared<LocalRoom>();
  auto client = std::make_unique<LinkRoomClient>(room->Connect());
  std::unique_ptr<RoomService> service(new RoomService(std::move(client), room, "", 0));
  // A plain pointer into the room that `server` keeps alive, so it stays valid as long as Impl
  // holds that reference.
  service->impl_->local = room.get();
  return service;
}

#ifdef __EMSCRIPTEN__
// The whole url is kept as the host, with port 0, so host() returns the url here.
std::unique_ptr<RoomService> RoomService::StartBrowser(const std::string& url) {
  auto client = std::make_unique<LinkRoomClient>(MakeBrowserWsLink(url));
  return std::unique_ptr<RoomService>(new RoomService(std::move(client), nullptr, url, 0));
}
#endif

void RoomService::Pump() {
  // The room first, so what the client sent last frame is answered in this one.
  if (impl_->local) impl_->local->Pump();
  impl_->client->Pump();
}
RoomClient& RoomService::client() {
  return *impl_->client;
}
const std::string& RoomService::host() const {
  return impl_->host;
}
std::uint16_t RoomService::port() const {
  return impl_->port;
}
// True for the in-memory room too; false whenever the constructor was given no server.
bool RoomService::embedded() const {
  return impl_->server != nullptr;
}

}  // namespace pa::room
