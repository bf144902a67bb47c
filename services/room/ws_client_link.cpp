// The room client's link over WebSocket for native programs. It owns an Asio loop of its own
// that Poll and Flush run without waiting, so it never blocks a frame.

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <vector>

#include "services/room/protocol.h"
#include "services/room/queued_link_events.h"
#include "services/room/room_client.h"

namespace pa::room {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Bytes = std::vector<std::uint8_t>;

class WsClientLink final : public ClientLink {
 public:
  WsClientLink(ClientSettings settings, std::string origin)
      : settings_(std::move(settings)), origin_(std::move(origin)) {}
  ~WsClientLink() override { Reset(); }

  // True means only that an attempt has begun: resolving and connecting advance inside later Poll
  // and Flush calls, and a failure there reaches the caller as OnLinkDown. A numeric address skips
  // the resolver.
  bool Open(std::string* error) override {
    Reset();
    s_ = std::make_unique<State>();
    State& s = *s_;
    beast::error_code ec;
    const auto address = asio::ip::make_address(settings_.host, ec);
    if (!ec) {
      Connect(s, {tcp::endpoint(address, settings_.port)});
      return true;
    }
    if (settings_.host.empty()) {
      *error = "no host";
      s_.reset();
      return false;
    }
    s.resolver.async_resolve(settings_.host, std::to_string(settings_.port),
                             [this, &s](beast::error_code e, tcp::resolver::results_type found) {
                               if (e) return Down(s, LinkEnd::Unreachable);
                               std::vector<tcp::endpoint> endpoints(found.begin(), found.end());
                               Connect(s, std::move(endpoints));
                             });
    return true;
  }

  // The delivery kind is ignored, since the one stream carries everything in order. False before
  // the handshake is done, after Close or once an end is recorded; true means accepted, not
  // delivered.
  bool Send(std::span<const std::uint8_t> bytes, Delivery) override {
    if (!s_ || !s_->up || s_->closing || s_->down) return false;
    State& s = *s_;
    // One write may be in flight at a time. With A, B and C sent in a row, A is being written
    // while B and C wait in `out`, and each completion starts the next.
    if (s.busy)
      s.out.emplace_back(bytes.begin(), bytes.end());
    else
      Write(s, Bytes(bytes.begin(), bytes.end()));
    return true;
  }

  void Poll(Events& events) override {
    if (!s_) return;
    Run(*s_);
    const State* s = s_.get();
    // An event handler may reset or reopen this link, so the lambda tells whether the State this
    // call started with is still the current one.
    if (const auto end = TellQueued(*s_, events, [&] { return s_.get() == s; })) {
      // Dropped before the callback, so a handler that calls Open again does not have its new
      // State wiped on return.
      s_.reset();
      events.OnLinkDown(*end);
    }
  }

  // Messages that arrive during this pass stay in the inbox until Poll hands them out.
  void Flush() override {
    if (s_) Run(*s_);
  }

  // With a write in flight the close waits: Write's completion empties `out` first, then calls
  // CloseNow. Send refuses new messages from here on.
  void Close() override {
    if (!s_ || s_->closing) return;
    s_->closing = true;
    if (!s_->up) return;
    if (!s_->busy) CloseNow(*s_);
  }

  void Reset() override { s_.reset(); }

  std::string describe() const override {
    return "ws://" + settings_.host + ":" + std::to_string(settings_.port) + "/";
  }

  // The new link is not yet opened; it keeps the origin and the other settings but drops the
  // alternates.
  std::unique_ptr<ClientLink> To(const std::string& host, std::uint16_t port) const override {
    ClientSettings other = settings_;
    other.host = host;
    other.port = port;
    other.alternates.clear();
    return std::make_unique<WsClientLink>(std::move(other), origin_);
  }

 private:
  // All that belongs to one connection. Handlers capture a reference to it, and they run only from
  // its own `io`, so destroying the State discards the pending ones uncalled. `io` is declared
  // first because the resolver and stream must be destroyed before it.
  struct State : QueuedLinkEvents {
    asio::io_context io{1};
    tcp::resolver resolver{io};
    websocket::stream<tcp::socket, false> ws{io};
    websocket::response_type response;
    beast::flat_buffer in;
    std::deque<Bytes> out;
    Bytes writing;
    bool busy = false;
    bool closing = false;
  };

  static void Run(State& s) {
    // The loop stops when it runs out of work, and poll on a stopped loop runs nothing until it is
    // restarted.
    if (s.io.stopped()) s.io.restart();
    s.io.poll();
  }

  // The first end recorded wins, so a later failure of another operation cannot change the reason
  // reported.
  void Down(State& s, LinkEnd end) {
    if (!s.down) s.down = end;
  }

  // Tries the endpoints in turn, then does the WebSocket handshake, then starts reading. A failure
  // at either of the first two steps ends as Unreachable.
  void Connect(State& s, std::vector<tcp::endpoint> endpoints) {
    asio::async_connect(
        s.ws.next_layer(), endpoints, [this, &s](beast::error_code ec, const tcp::endpoint&) {
          if (ec) return Down(s, LinkEnd::Unreachable);
          beast::error_code ignored;
          s.ws.next_layer().set_option(tcp::no_delay(true), ignored);
          websocket::stream_base::timeout timeout;
          timeout.handshake_timeout = std::chrono::milliseconds(settings_.timeoutMs);
          timeout.idle_timeout = std::chrono::milliseconds(settings_.timeoutMs);
          // Pings keep a quiet but living connection open; a peer that answers nothing makes the
          // pending read fail.
          timeout.keep_alive_pings = true;
          s.ws.set_option(timeout);
          const std::string origin = origin_;
          s.ws.set_option(websocket::stream_base::decorator([origin](websocket::request_type& req) {
            req.set(http::field::sec_websocket_protocol, kWebSocketSubprotocol);
            if (!origin.empty()) req.set(http::field::origin, origin);
          }));
          s.ws.binary(true);
          s.ws.auto_fragment(false);
          s.ws.async_handshake(s.response, settings_.host + ":" + std::to_string(settings_.port),
                               "/", [this, &s](beast::error_code e) {
                                 const auto chosen =
                                     s.response[http::field::sec_websocket_protocol];
                                 // A server that accepts the handshake without choosing our
                                 // subprotocol counts as unreachable too.
                                 if (e || chosen != kWebSocketSubprotocol)
                                   return Down(s, LinkEnd::Unreachable);
                                 s.up = true;
                                 if (s.closing) return CloseNow(s);
                                 Read(s);
                               });
        });
  }

  void Read(State& s) {
    s.ws.async_read(s.in, [this, &s](beast::error_code ec, std::size_t) {
      if (ec) {
        // A closing handshake is a goodbye; anything else is a server gone without one.
        if (ec == websocket::error::closed)
          return Down(s, s.closing ? LinkEnd::Closed : LinkEnd::ServerClosed);
        return Down(s, s.closing ? LinkEnd::Closed : LinkEnd::Timeout);
      }
      const auto data = s.in.cdata();
      const auto* bytes = static_cast<const std::uint8_t*>(data.data());
      s.inbox.emplace_back(bytes, bytes + data.size());
      // Without this the next read would append to the message just copied to the inbox.
      s.in.consume(s.in.size());
      Read(s);
    });
  }

  void Write(State& s, Bytes message) {
    // The buffer given to async_write does not own its bytes, so they must stay in `writing` until
    // the completion runs.
    s.writing = std::move(message);
    s.busy = true;
    s.ws.async_write(asio::buffer(s.writing), [this, &s](beast::error_code ec, std::size_t) {
      s.busy = false;
      if (ec) return;  // the read side reports the end
      if (!s.out.empty()) {
        auto next = std::move(s.out.front());
        s.out.pop_front();
        return Write(s, std::move(next));
      }
      if (s.closing) CloseNow(s);
    });
  }

  void CloseNow(State& s) {
    s.ws.async_close(websocket::close_code::normal, [this, &s](beast::error_code ec) {
      if (ec) Down(s, LinkEnd::Closed);
    });
  }

  ClientSettings settings_;
  std::string origin_;
  std::unique_ptr<State> s_;
};

}  // namespace

std::unique_ptr<ClientLink> MakeWsClientLink(ClientSettings settings, std::string origin) {
  return std::make_unique<WsClientLink>(std::move(settings), std::move(origin));
}

}  // namespace pa::room
