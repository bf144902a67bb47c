#include "services/room/room_address.h"

namespace pa::room {
namespace {

// A colon is not in the set, so "a:b:80", split at its last colon, is refused for its host "a:b",
// and so is an IPv6 address.
bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

}  // namespace

bool ParseRoomAddress(std::string_view text, RoomAddress& out, std::string& error) {
  const std::string shown = "\"" + std::string(text.substr(0, 80)) + "\"";
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) {
    error = "the address must be ADDR:PORT, not " + shown;
    return false;
  }
  const std::string_view host = text.substr(0, colon);
  const std::string_view port = text.substr(colon + 1);
  if (host.empty()) {
    error = "the address " + shown + " has no ADDR before the colon";
    return false;
  }
  for (char c : host) {
    if (!IsHostChar(c)) {
      error = "the address " + shown + " has a character a host name or IPv4 address cannot hold";
      return false;
    }
  }
  if (port.empty()) {
    error = "the address " + shown + " has no PORT after the colon";
    return false;
  }
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') {
      error = "the port of " + shown + " must be decimal digits";
      return false;
    }
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after every digit, so the number cannot overflow however long the text: at most
    // 65535 enters the multiplication, giving at most 655359. Leading zeros pass; "0080" is port
    // 80.
    if (value > 65535) {
      error = "the port of " + shown + " must be 0 to 65535";
      return false;
    }
  }
  out.host = std::string(host);
  out.port = static_cast<std::uint16_t>(value);
  return true;
}

bool IsWebSocketUrl(std::string_view text) {
  return (text.starts_with("ws://") && text.size() > 5) ||
         (text.starts_with("wss://") && text.size() > 6);
}

std::string WebSocketUrlTo(std::string_view url, const RoomAddress& to) {
  if (!IsWebSocketUrl(url)) return {};
  const auto scheme = url.substr(0, url.find("://") + 3);
  const auto rest = url.substr(scheme.size());
  // The authority ends at the path, the query or the fragment, whichever comes first.
  const auto end = rest.find_first_of("/?#");
  std::string_view tail = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
  // A fragment is never sent to the server.
  tail = tail.substr(0, tail.find('#'));
  std::string out(scheme);
  out += to.host + ":" + std::to_string(to.port);
  if (!tail.starts_with('/')) out += '/';
  out += tail;
  return out;
}

bool IsWsRoomAddress(std::string_view text) {
  return text.starts_with(kWsScheme);
}

bool ParseWsRoomAddress(std::string_view text, RoomAddress& out, std::string& error) {
  if (!IsWsRoomAddress(text)) {
    error = "a WebSocket address starts with ws://";
    return false;
  }
  auto rest = text.substr(kWsScheme.size());
  if (rest.ends_with('/')) rest.remove_suffix(1);
  RoomAddress parsed;
  if (!ParseRoomAddress(rest, parsed, error)) return false;
  if (parsed.port == 0) {
    error = "the port of \"" + std::string(text.substr(0, 80)) + "\" must be 1 to 65535";
    return false;
  }
  out = std::move(parsed);
  return true;
}

bool ParseRoomAddressList(std::string_view text, std::vector<RoomAddress>& out,
                          std::string& error) {
  std::vector<RoomAddress> list;
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    RoomAddress address;
    // At the last entry `comma` is npos, and substr cuts the huge count down to the end of the
    // text. An empty entry, as after the comma of "a:1,", fails here for want of a colon.
    if (!ParseRoomAddress(text.substr(start, comma - start), address, error)) return false;
    list.push_back(std::move(address));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  out = std::move(list);
  return true;
}

bool ParseRedisUrl(std::string_view text, RoomAddress& out, std::string& error) {
  constexpr std::string_view kScheme = "redis://";
  if (text.substr(0, kScheme.size()) != kScheme) {
    error =
        "the directory must be redis://ADDR:PORT, not \"" + std::string(text.substr(0, 80)) + "\"";
    return false;
  }
  RoomAddress address;
  if (!ParseRoomAddress(text.substr(kScheme.size()), address, error)) return false;
  if (address.port == 0) {
    error = "port 0 names no Redis server";
    return false;
  }
  out = std::move(address);
  return true;
}

}  // namespace pa::room
