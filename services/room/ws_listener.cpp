#include "services/room/ws_listener.h"

#include <arpa/inet.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <map>
#include <optional>
#include <vector>

#include "services/room/protocol.h"

namespace pa::room {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Bytes = std::vector<std::uint8_t>;

// A client offers its subprotocols as a comma-separated list.
bool Offers(std::string_view header, std::string_view wanted) {
  while (!header.empty()) {
    const auto comma = header.find(',');
    auto item = header.substr(0, comma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
      item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
      item.remove_suffix(1);
    if (item == wanted) return true;
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
  return false;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The newest state of each object, from an unsent batch and a newer one.
bool MergeStates(Bytes& pending, std::span<const std::uint8_t> newer) {
  auto older = Decode(pending);
  auto latest = Decode(newer);
  auto* a = older.message ? std::get_if<SyncBatchMsg>(&*older.message) : nullptr;
  auto* b = latest.message ? std::get_if<SyncBatchMsg>(&*latest.message) : nullptr;
  if (!a || !b) return false;
  std::map<std::int32_t, std::size_t> at;
  for (std::size_t i = 0; i < a->entries.size(); ++i)
    at[a->entries[i].viewId] = i;
  for (auto& e : b->entries) {
    if (auto it = at.find(e.viewId); it != at.end())
      a->entries[it->second] = std::move(e);
    else
      a->entries.push_back(std::move(e));
  }
  pending.clear();
  Encode(*a, pending);
  return true;
}

}  // namespace

struct WsListener::Impl {
  enum class Phase { Handshake, Open, Closing, Gone };

  struct Conn {
    explicit Conn(tcp::socket socket) : ws(std::move(socket)) {}
    websocket::stream<tcp::socket, false> ws;  // no compression: small binary messages
    std::uint32_t handle = 0;
    int id = -1;  // RoomCore's, once the handshake is done
    Phase phase = Phase::Handshake;
    PeerAddress address;
    RoomClock::time_point handshakeDeadline;
    beast::flat_buffer in;
    std::optional<http::request_parser<http::empty_body>> parser;
    std::optional<http::request<http::empty_body>> request;
    std::optional<http::response<http::string_body>> refusal;
    // In order, behind the message being written; a vector, since a deque costs half a
    // kilobyte before it holds anything.
    std::vector<Bytes> reliable;
    std::size_t reliableNext = 0;
    Bytes state;    // the newest unsent states, one batch
    Bytes writing;  // handed to the socket
    bool busy = false;
    bool closeWhenSent = false;
    std::size_t backlog = 0;  // bytes of the three above
  };
  using ConnPtr = std::shared_ptr<Conn>;

  RoomCore& core;
  WsListener& transport;
  const ServerSettings& settings;
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  std::optional<asio::posix::stream_descriptor> other;
  bool otherWatched = false;
  std::vector<ConnPtr> conns;  // by handle; null where free
  std::vector<std::uint32_t> freeHandles;
  RoomClock::time_point nextSweep;
  WsMetrics metrics;

  Impl(RoomCore& c, WsListener& t) : core(c), transport(t), settings(c.settings()) {}

  // ---- connections ----

  void Accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (ec)
        spdlog::warn("room: ws accept failed: {}", ec.message());
      else
        Admit(std::move(socket));
      Accept();
    });
  }

  void Admit(tcp::socket socket) {
    beast::error_code ec;
    const auto remote = socket.remote_endpoint(ec);
    if (ec) return;
    socket.set_option(tcp::no_delay(true), ec);
    socket.set_option(
        asio::socket_base::send_buffer_size(static_cast<int>(settings.wsSocketBuffer)), ec);
    std::uint32_t handle;
    if (!freeHandles.empty()) {
      handle = freeHandles.back();
      freeHandles.pop_back();
    } else {
      handle = static_cast<std::uint32_t>(conns.size());
      conns.emplace_back();
    }
    auto conn = std::make_shared<Conn>(std::move(socket));
    conns[handle] = conn;
    ++metrics.connections;
    conn->handle = handle;
    if (remote.address().is_v4())
      conn->address = PeerAddress{htonl(remote.address().to_v4().to_uint()), remote.port()};
    conn->handshakeDeadline = RoomClock::now() + std::chrono::milliseconds(settings.helloTimeoutMs);
    conn->parser.emplace();
    conn->parser->header_limit(8 * 1024);
    conn->parser->body_limit(0);
    http::async_read(conn->ws.next_layer(), conn->in, *conn->parser,
                     [this, conn](beast::error_code e, std::size_t) { OnRequest(conn, e); });
  }

  void OnRequest(const ConnPtr& conn, beast::error_code ec) {
    if (conn->phase == Phase::Gone) return;
    if (ec) return Release(conn);
    conn->request = conn->parser->release();
    conn->parser.reset();
    const auto& req = *conn->request;
    if (!websocket::is_upgrade(req))
      return Refuse(conn, http::status::upgrade_required, "this port speaks WebSocket only");
    // A browser names the page that opens the socket; tools and native clients name none.
    const auto field = req[http::field::origin];
    const std::string_view origin(field.data(), field.size());
    if (!settings.wsOrigins.empty() && !origin.empty() &&
        std::none_of(settings.wsOrigins.begin(), settings.wsOrigins.end(),
                     [&](const std::string& o) { return SameText(o, origin); }))
      return Refuse(conn, http::status::forbidden,
                    "the page's origin " + std::string(origin) + " may not connect");
    const auto offered = req[http::field::sec_websocket_protocol];
    if (!Offers({offered.data(), offered.size()}, kWebSocketSubprotocol))
      return Refuse(conn, http::status::bad_request,
                    std::string("the subprotocol must be ") + kWebSocketSubprotocol);
    conn->ws.set_option(websocket::stream_base::decorator([](websocket::response_type& res) {
      res.set(http::field::sec_websocket_protocol, kWebSocketSubprotocol);
      res.set(http::field::server, "arena-room");
    }));
    websocket::stream_base::timeout timeout;
    timeout.handshake_timeout = std::chrono::milliseconds(settings.helloTimeoutMs);
    timeout.idle_timeout = std::chrono::milliseconds(settings.timeoutMs);
    timeout.keep_alive_pings = true;  // a ping at half the idle time; silence past it ends it
    conn->ws.set_option(timeout);
    // Larger messages end the connection: a stream cannot skip them unread as ENet does.
    conn->ws.read_message_max(settings.maxPayload);
    conn->ws.auto_fragment(false);
    conn->ws.binary(true);
    conn->ws.async_accept(*conn->request,
                          [this, conn](beast::error_code e) { OnAccepted(conn, e); });
  }

  void Refuse(const ConnPtr& conn, http::status status, std::string reason) {
    ++metrics.refusedHandshakes;
    spdlog::info("room: ws refused {}: {}", conn->address.Text(), reason);
    auto& res = conn->refusal.emplace(status, 11);
    res.set(http::field::server, "arena-room");
    res.set(http::field::content_type, "text/plain; charset=utf-8");
    res.keep_alive(false);
    res.body() = std::move(reason) + "\n";
    res.prepare_payload();
    http::async_write(conn->ws.next_layer(), res, [this, conn](beast::error_code, std::size_t) {
      beast::error_code ignored;
      conn->ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
      Release(conn);
    });
  }

  void OnAccepted(const ConnPtr& conn, beast::error_code ec) {
    if (conn->phase == Phase::Gone) return;
    if (ec) return Release(conn);
    conn->request.reset();
    conn->in.clear();
    conn->in.shrink_to_fit();
    conn->in.max_size(settings.maxPayload);  // no message is larger
    conn->phase = Phase::Open;
    conn->id = core.Open(transport, conn->handle, conn->address);
    Read(conn);
  }

  void Read(const ConnPtr& conn) {
    conn->ws.async_read(conn->in, [this, conn](beast::error_code ec, std::size_t) {
      if (conn->phase == Phase::Gone) return;
      if (ec) return Release(conn);
      // A text message is no message of ours; RoomCore drops it as malformed.
      const auto data = conn->in.cdata();
      core.Receive(conn->id, {static_cast<const std::uint8_t*>(data.data()), data.size()},
                   RoomClock::now());
      conn->in.consume(conn->in.size());
      Read(conn);
    });
  }

  // The connection is over, whichever way: the room hears it leave, the handle is free.
  void Release(const ConnPtr& conn) {
    if (conn->phase == Phase::Gone) return;
    conn->phase = Phase::Gone;
    beast::error_code ignored;
    conn->ws.next_layer().close(ignored);
    conn->reliable = {};
    conn->reliableNext = 0;
    conn->state = Bytes{};
    conns[conn->handle].reset();
    freeHandles.push_back(conn->handle);
    --metrics.connections;
    if (conn->id >= 0) core.Closed(std::exchange(conn->id, -1));
  }

  // ---- writing ----

  void Write(const ConnPtr& conn, Bytes message) {
    conn->writing = std::move(message);
    conn->busy = true;
    conn->ws.async_write(asio::buffer(conn->writing),
                         [this, conn](beast::error_code ec, std::size_t) {
                           conn->busy = false;
                           conn->backlog -= conn->writing.size();
                           conn->writing = Bytes{};
                           if (ec || conn->phase == Phase::Gone) return;  // the read side ends it
                           WriteNext(conn);
                         });
  }

  void WriteNext(const ConnPtr& conn) {
    if (conn->reliableNext < conn->reliable.size()) {
      auto next = std::move(conn->reliable[conn->reliableNext++]);
      if (conn->reliableNext == conn->reliable.size()) {
        conn->reliable.clear();
        conn->reliableNext = 0;
      } else if (conn->reliableNext >= 64 && conn->reliableNext * 2 >= conn->reliable.size()) {
        // A queue that never quite empties drops what it has written now and then.
        conn->reliable.erase(
            conn->reliable.begin(),
            conn->reliable.begin() + static_cast<std::ptrdiff_t>(conn->reliableNext));
        conn->reliableNext = 0;
      }
      return Write(conn, std::move(next));
    }
    if (!conn->state.empty()) return Write(conn, std::exchange(conn->state, Bytes{}));
    if (conn->closeWhenSent) {
      conn->closeWhenSent = false;
      conn->ws.async_close(websocket::close_code::normal, [this, conn](beast::error_code ec) {
        if (ec) Release(conn);
      });
    }
  }

  void Queue(const ConnPtr& conn, std::span<const std::uint8_t> bytes, Delivery delivery) {
    conn->backlog += bytes.size();
    if (!conn->busy) return Write(conn, Bytes(bytes.begin(), bytes.end()));
    if (delivery == Delivery::Reliable) {
      conn->reliable.emplace_back(bytes.begin(), bytes.end());
    } else if (conn->state.empty()) {
      conn->state.assign(bytes.begin(), bytes.end());
    } else {
      conn->backlog -= bytes.size() + conn->state.size();
      if (MergeStates(conn->state, bytes))
        ++metrics.coalescedStates;
      else
        conn->state.assign(bytes.begin(), bytes.end());
      conn->backlog += conn->state.size();
    }
    if (conn->backlog > settings.wsBacklog) {
      ++metrics.backlogDrops;
      spdlog::info("room: ws {} dropped: {} bytes unsent past the cap of {}", conn->address.Text(),
                   conn->backlog, settings.wsBacklog);
      // Its reads and writes end with an error, and the read's handler releases it.
      conn->phase = Phase::Closing;
      conn->reliable = {};
      conn->reliableNext = 0;
      conn->state = Bytes{};
      beast::error_code ignored;
      conn->ws.next_layer().close(ignored);
    }
  }
};

WsListener::WsListener(RoomCore& core) : impl_(std::make_unique<Impl>(core, *this)) {}

WsListener::~WsListener() = default;

bool WsListener::Open(std::string* error) {
  auto& impl = *impl_;
  const auto& s = impl.settings;
  beast::error_code ec;
  const auto address = asio::ip::make_address_v4(s.wsBindHost, ec);
  if (ec) {
    if (error) *error = "bad WebSocket bind address " + s.wsBindHost;
    return false;
  }
  const tcp::endpoint endpoint(address, s.wsPort);
  impl.acceptor.open(endpoint.protocol(), ec);
  if (!ec) impl.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl.acceptor.bind(endpoint, ec);
  if (!ec) impl.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    if (error)
      *error = fmt::format("cannot listen on {}:{}: {}", s.wsBindHost, s.wsPort, ec.message());
    return false;
  }
  impl.nextSweep = RoomClock::now() + std::chrono::seconds(1);
  impl.Accept();
  return true;
}

std::uint16_t WsListener::Port() const {
  beast::error_code ec;
  return impl_->acceptor.local_endpoint(ec).port();
}

void WsListener::Wait(int otherFd, RoomClock::duration wait) {
  auto& impl = *impl_;
  if (!impl.other) impl.other.emplace(impl.io, ::dup(otherFd));
  if (!impl.otherWatched) {
    impl.otherWatched = true;
    impl.other->async_wait(asio::posix::descriptor_base::wait_read,
                           [&impl](beast::error_code) { impl.otherWatched = false; });
  }
  if (impl.io.stopped()) impl.io.restart();
  if (wait > RoomClock::duration::zero()) impl.io.run_one_for(wait);
  impl.io.poll();
  const auto now = RoomClock::now();
  if (now < impl.nextSweep) return;
  impl.nextSweep = now + std::chrono::seconds(1);
  // A connection that never finishes its handshake holds a socket for nothing.
  for (const auto& conn : std::vector<Impl::ConnPtr>(impl.conns)) {
    if (conn && conn->phase == Impl::Phase::Handshake && now > conn->handshakeDeadline) {
      ++impl.metrics.refusedHandshakes;
      impl.Release(conn);
    }
  }
}

void WsListener::ResetAll() {
  auto& impl = *impl_;
  // The server is stopping: the rooms need not hear each one leave.
  for (const auto& conn : std::vector<Impl::ConnPtr>(impl.conns)) {
    if (!conn) continue;
    conn->id = -1;
    impl.Release(conn);
  }
}

WsMetrics WsListener::Metrics() const {
  return impl_->metrics;
}

std::size_t WsListener::Send(std::span<const std::uint32_t> handles,
                             std::span<const std::uint8_t> bytes, Delivery delivery) {
  auto& impl = *impl_;
  std::size_t queued = 0;
  for (const auto handle : handles) {
    const auto& conn = impl.conns[handle];
    if (!conn || conn->phase != Impl::Phase::Open) continue;
    impl.Queue(conn, bytes, delivery);
    ++queued;
  }
  return queued;
}

void WsListener::Close(std::uint32_t handle) {
  auto& impl = *impl_;
  const auto& conn = impl.conns[handle];
  if (!conn || conn->phase != Impl::Phase::Open) return;
  conn->phase = Impl::Phase::Closing;
  conn->closeWhenSent = true;
  if (!conn->busy) impl.WriteNext(conn);
}

}  // namespace pa::room
