#pragma once

// The one reading of "ADDR:PORT" for every program that names a room server: arena --room,
// arena-room --bind and arena-load --server; and of a fleet's room directory.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pa::room {

struct RoomAddress {
  std::string host;  // an IPv4 address or a host name
  std::uint16_t port = 0;
};

// ADDR is a host name or dotted IPv4 address (letters, digits, '.', '-', '_'); PORT is 0 to
// 65535 in decimal digits. Port 0 is left to the caller to allow or refuse. False with a
// reason for the person who typed it.
bool ParseRoomAddress(std::string_view text, RoomAddress& out, std::string& error);

// A room server's WebSocket listener: "ws://ADDR:PORT", a trailing "/" allowed. Port 0 is
// refused: nobody listens there.
inline constexpr std::string_view kWsScheme = "ws://";
bool IsWsRoomAddress(std::string_view text);
bool ParseWsRoomAddress(std::string_view text, RoomAddress& out, std::string& error);
// A page's room address: ws:// or wss:// and the rest as the browser reads it (a TLS proxy's
// host and path, e.g. "wss://play.example.org/room").
bool IsWebSocketUrl(std::string_view text);
// The page's address moved to another server of its fleet, `to` as the fleet advertises its
// WebSocket listener: the scheme stays (a page behind TLS keeps wss://, and a page served over
// https may open nothing else), and so do the path and query the page's proxy forwards, so
// every process's proxy answers at the same path. Empty when `url` is no WebSocket URL.
std::string WebSocketUrlTo(std::string_view url, const RoomAddress& to);

// Several servers of one fleet, "ADDR:PORT,ADDR:PORT,...", tried in turn by a client.
bool ParseRoomAddressList(std::string_view text, std::vector<RoomAddress>& out, std::string& error);

// The room directory of a fleet: "redis://ADDR:PORT", a port above 0.
bool ParseRedisUrl(std::string_view text, RoomAddress& out, std::string& error);

}  // namespace pa::room
