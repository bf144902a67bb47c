#pragma once
// The room service as apps/ start it for a run: the client with its network objects attached,
// and — when no server is configured — a server inside this process on loopback, or the room
// server's logic joined to the client in memory where there are no sockets and no threads (a
// page). apps/ install the client for the game; the service does not install itself.

#include <cstdint>
#include <memory>
#include <string>

namespace pa {
class RoomClient;
}

namespace pa::room {
class LinkRoomClient;

class RoomService {
 public:
  ~RoomService();
  RoomService(const RoomService&) = delete;
  RoomService& operator=(const RoomService&) = delete;

  // `address` is ADDR:PORT of a room server (or several of one fleet, comma-separated, tried
  // in turn); empty starts the in-process one on
  // 127.0.0.1 at the default port, or uses the server already there (another game window
  // on this machine), so two windows meet. Port 0 (e.g. "127.0.0.1:0") starts a server of
  // this run's own on a free port. Null with a reason when the address is bad.
  static std::unique_ptr<RoomService> Start(const std::string& address, std::string* error);
  // The room server's logic in this process, its one client joined to it in memory and both
  // pumped each frame on the game's thread: no socket, no thread. A page plays alone so, as a
  // window does with its in-process server; native runs choose it with kLocalRoom.
  static std::unique_ptr<RoomService> StartLocal();
#ifdef __EMSCRIPTEN__
  // In a page: a room server's WebSocket at `url` (ws:// or wss://), through the browser.
  static std::unique_ptr<RoomService> StartBrowser(const std::string& url);
#endif
  // What a --room setting names to choose StartLocal.
  static constexpr const char* kLocalRoom = "local";

  // Services the connection; apps/ register it as a pump of the frame loop.
  void Pump();
  RoomClient& client();
  const std::string& host() const;
  std::uint16_t port() const;
  bool embedded() const;

 private:
  // Takes the client, with what serves it (kept until the client has gone).
  RoomService(std::unique_ptr<LinkRoomClient> client, std::shared_ptr<void> server,
              std::string host, std::uint16_t port);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pa::room
