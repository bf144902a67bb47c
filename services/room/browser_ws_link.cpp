// The room client's link in a page: the browser's own WebSocket, through Emscripten's API. The
// browser calls back between frames; the callbacks only queue, and Poll hands over what they
// queued, so the game hears everything in its frame as it does from any other link.

#include <emscripten/websocket.h>

#include <cstring>
#include <vector>

#include "services/room/protocol.h"
#include "services/room/queued_link_events.h"
#include "services/room/room_address.h"
#include "services/room/room_client.h"

namespace pa::room {
namespace {

class BrowserWsLink final : public ClientLink {
 public:
  explicit BrowserWsLink(std::string url) : url_(std::move(url)) {}
  ~BrowserWsLink() override { Reset(); }

  bool Open(std::string* error) override {
    Reset();
    if (!emscripten_websocket_is_supported()) {
      *error = "this browser has no WebSocket";
      return false;
    }
    EmscriptenWebSocketCreateAttributes attributes;
    emscripten_websocket_init_create_attributes(&attributes);
    attributes.url = url_.c_str();
    attributes.protocols = kWebSocketSubprotocol;
    attributes.createOnMainThread = EM_TRUE;
    const auto socket = emscripten_websocket_new(&attributes);
    if (socket <= 0) {
      *error = "the browser refused the address " + url_;
      return false;
    }
    s_ = std::make_unique<State>();
    s_->socket = socket;
    emscripten_websocket_set_onopen_callback(socket, s_.get(), OnOpen);
    emscripten_websocket_set_onmessage_callback(socket, s_.get(), OnMessage);
    emscripten_websocket_set_onclose_callback(socket, s_.get(), OnClose);
    return true;
  }

  bool Send(std::span<const std::uint8_t> bytes, Delivery) override {
    if (!s_ || !s_->up || s_->closing || s_->down) return false;
    return emscripten_websocket_send_binary(s_->socket, const_cast<std::uint8_t*>(bytes.data()),
                                            static_cast<std::uint32_t>(bytes.size())) ==
           EMSCRIPTEN_RESULT_SUCCESS;
  }

  void Poll(Events& events) override {
    if (!s_) return;
    const State* s = s_.get();
    if (const auto end = TellQueued(*s_, events, [&] { return s_.get() == s; })) {
      Reset();
      events.OnLinkDown(*end);
    }
  }

  // The browser sends at once.
  void Flush() override {}

  void Close() override {
    if (!s_ || s_->closing) return;
    s_->closing = true;
    emscripten_websocket_close(s_->socket, 1000, "goodbye");
  }

  void Reset() override {
    if (!s_) return;
    if (!s_->down) emscripten_websocket_close(s_->socket, 1000, "");
    emscripten_websocket_delete(s_->socket);
    s_.reset();
  }

  std::string describe() const override { return url_; }

  // The room's owner at the host and port its fleet advertises, over the same scheme and
  // path: a page behind a TLS proxy goes on through the owner's proxy.
  std::unique_ptr<ClientLink> To(const std::string& host, std::uint16_t port) const override {
    auto url = WebSocketUrlTo(url_, RoomAddress{host, port});
    if (url.empty()) return nullptr;
    return std::make_unique<BrowserWsLink>(std::move(url));
  }

 private:
  struct State : QueuedLinkEvents {
    EMSCRIPTEN_WEBSOCKET_T socket = 0;
    bool closing = false;
  };

  static EM_BOOL OnOpen(int, const EmscriptenWebSocketOpenEvent* event, void* data) {
    auto* s = static_cast<State*>(data);
    // A server that did not take the room protocol is not a room server of ours.
    char chosen[64] = {};
    emscripten_websocket_get_protocol(event->socket, chosen, sizeof chosen);
    if (std::strcmp(chosen, kWebSocketSubprotocol) != 0) {
      s->down = LinkEnd::Unreachable;
      emscripten_websocket_close(event->socket, 1002, "no room protocol");
      return EM_TRUE;
    }
    s->up = true;
    return EM_TRUE;
  }

  static EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* event, void* data) {
    auto* s = static_cast<State*>(data);
    if (event->isText) return EM_TRUE;  // never one of ours
    s->inbox.emplace_back(event->data, event->data + event->numBytes);
    return EM_TRUE;
  }

  static EM_BOOL OnClose(int, const EmscriptenWebSocketCloseEvent* event, void* data) {
    auto* s = static_cast<State*>(data);
    if (s->down) return EM_TRUE;
    // A closing handshake is a goodbye; a connection cut without one is a server lost.
    s->down = !s->up            ? LinkEnd::Unreachable
              : s->closing      ? LinkEnd::Closed
              : event->wasClean ? LinkEnd::ServerClosed
                                : LinkEnd::Timeout;
    return EM_TRUE;
  }

  std::string url_;
  std::unique_ptr<State> s_;
};

}  // namespace

std::unique_ptr<ClientLink> MakeBrowserWsLink(std::string url) {
  return std::make_unique<BrowserWsLink>(std::move(url));
}

}  // namespace pa::room
