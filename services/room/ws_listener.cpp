#include "services/room/ws_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "services/room/protocol.h"
#include "services/room/ws_frames.h"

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
  // The upgrade, on Beast: it reads and checks the request and answers it. Its state (Beast's
  // stream alone is over two kilobytes) lives only until the connection is open.
  struct Handshake {
    explicit Handshake(tcp::socket socket) : ws(std::move(socket)) {}
    websocket::stream<tcp::socket, false> ws;  // no compression: small binary messages
    std::uint32_t handle = 0;
    RoomClock::time_point deadline;
    beast::flat_buffer in;
    std::optional<http::request_parser<http::empty_body>> parser;
    std::optional<http::request<http::empty_body>> request;
    std::optional<http::response<http::string_body>> refusal;
    bool over = false;  // released: a late handler does nothing
  };
  using HandshakePtr = std::shared_ptr<Handshake>;

  enum class Phase { Handshake, Open, Closing, Dropped };

  // An open connection is its socket, read and written without blocking from the loop's
  // readiness list: what it holds between messages is what its player has not yet sent or
  // taken in, nothing else.
  struct Conn {
    explicit Conn(std::size_t maxMessage) : frames(maxMessage) {}
    ~Conn() {
      if (fd >= 0) ::close(fd);
    }
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;

    Phase phase = Phase::Handshake;
    int fd = -1;  // once open
    int id = -1;  // RoomCore's, once open
    std::uint32_t handle = 0;
    PeerAddress address;
    HandshakePtr handshake;  // until open
    RoomClock::time_point lastHeard;
    RoomClock::time_point closeBy;  // closing: the end comes by then, answered or not
    WsFrameReader frames;
    Bytes input;    // the start of a frame that a later read completes
    Bytes writing;  // framed bytes the socket has not taken yet, from `written` on
    std::size_t written = 0;
    // Messages behind `writing`, in order; a vector, since a deque costs half a kilobyte
    // before it holds anything.
    std::vector<Bytes> reliable;
    std::size_t reliableNext = 0;
    Bytes state;             // the newest unsent states, one batch
    std::size_t queued = 0;  // bytes of the two above
    bool pinged = false;
    bool watchingWrites = false;
    bool closeWhenSent = false;
    bool closeSent = false;
  };

  RoomCore& core;
  WsListener& transport;
  const ServerSettings& settings;
  const RoomClock::duration sweepPeriod;
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  std::optional<asio::posix::stream_descriptor> other;
  bool otherWatched = false;
  // Open connections' sockets, level-triggered, by handle; the loop waits on it through Asio.
  std::optional<asio::posix::stream_descriptor> open;
  bool openWatched = false;
  std::vector<epoll_event> ready = std::vector<epoll_event>(512);
  // Every read goes here first: the loop is one thread and hands each message on at once.
  Bytes readBuffer;
  std::vector<std::unique_ptr<Conn>> conns;  // by handle; null where free
  std::vector<std::uint32_t> freeHandles;
  std::vector<std::uint32_t> dropped;  // sockets closed by a write; released after the pass
  RoomClock::time_point nextSweep;
  WsMetrics metrics;

  Impl(RoomCore& c, WsListener& t)
      : core(c),
        transport(t),
        settings(c.settings()),
        // Pings and time-outs come a tenth of the time-out late at most, a second at most.
        sweepPeriod(std::clamp<RoomClock::duration>(
            std::chrono::milliseconds(settings.timeoutMs / 10), std::chrono::milliseconds(10),
            std::chrono::seconds(1))) {}

  // ---- handshakes ----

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
    auto& conn = *(conns[handle] = std::make_unique<Conn>(settings.maxPayload));
    ++metrics.connections;
    conn.handle = handle;
    if (remote.address().is_v4())
      conn.address = PeerAddress{htonl(remote.address().to_v4().to_uint()), remote.port()};
    auto hs = conn.handshake = std::make_shared<Handshake>(std::move(socket));
    hs->handle = handle;
    hs->deadline = RoomClock::now() + std::chrono::milliseconds(settings.helloTimeoutMs);
    hs->parser.emplace();
    hs->parser->header_limit(8 * 1024);
    hs->parser->body_limit(0);
    http::async_read(hs->ws.next_layer(), hs->in, *hs->parser,
                     [this, hs](beast::error_code e, std::size_t) { OnRequest(hs, e); });
  }

  void OnRequest(const HandshakePtr& hs, beast::error_code ec) {
    if (hs->over) return;
    auto& conn = *conns[hs->handle];
    if (ec) return Release(conn);
    hs->request = hs->parser->release();
    hs->parser.reset();
    const auto& req = *hs->request;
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
    hs->ws.set_option(websocket::stream_base::decorator([](websocket::response_type& res) {
      res.set(http::field::sec_websocket_protocol, kWebSocketSubprotocol);
      res.set(http::field::server, "arena-room");
    }));
    hs->ws.async_accept(*hs->request, [this, hs](beast::error_code e) { OnAccepted(hs, e); });
  }

  void Refuse(Conn& conn, http::status status, std::string reason) {
    ++metrics.refusedHandshakes;
    spdlog::info("room: ws refused {}: {}", conn.address.Text(), reason);
    const auto& hs = conn.handshake;
    auto& res = hs->refusal.emplace(status, 11);
    res.set(http::field::server, "arena-room");
    res.set(http::field::content_type, "text/plain; charset=utf-8");
    res.keep_alive(false);
    res.body() = std::move(reason) + "\n";
    res.prepare_payload();
    http::async_write(hs->ws.next_layer(), res, [this, hs](beast::error_code, std::size_t) {
      if (hs->over) return;
      beast::error_code ignored;
      hs->ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
      Release(*conns[hs->handle]);
    });
  }

  // Beast has answered: from here on the socket is ours, and Beast's state goes.
  void OnAccepted(const HandshakePtr& hs, beast::error_code ec) {
    if (hs->over) return;
    auto& conn = *conns[hs->handle];
    if (ec) return Release(conn);
    conn.fd = hs->ws.next_layer().release(ec);
    if (ec || ::fcntl(conn.fd, F_SETFL, ::fcntl(conn.fd, F_GETFL) | O_NONBLOCK) != 0)
      return Release(conn);
    epoll_event watch{};
    watch.events = EPOLLIN;
    watch.data.u32 = conn.handle;
    if (::epoll_ctl(open->native_handle(), EPOLL_CTL_ADD, conn.fd, &watch) != 0)
      return Release(conn);
    // What the client sent behind its request (it should have waited for the answer).
    const auto early = hs->in.cdata();
    conn.input.assign(static_cast<const std::uint8_t*>(early.data()),
                      static_cast<const std::uint8_t*>(early.data()) + early.size());
    hs->over = true;
    conn.handshake.reset();
    conn.phase = Phase::Open;
    conn.lastHeard = RoomClock::now();
    conn.id = core.Open(transport, conn.handle, conn.address);
    if (!conn.input.empty()) Consume(conn, 0, conn.lastHeard);
  }

  // ---- open connections ----

  // Runs what the open sockets have ready; each is read once, and one still ready is read
  // again on the next pass.
  void ServeReady() {
    const auto now = RoomClock::now();
    for (int round = 0; round < 4; ++round) {
      const int n =
          ::epoll_wait(open->native_handle(), ready.data(), static_cast<int>(ready.size()), 0);
      for (int i = 0; i < n; ++i) {
        const auto& event = ready[static_cast<std::size_t>(i)];
        auto* conn = conns[event.data.u32].get();
        if (!conn || conn->fd < 0) continue;
        if (event.events & EPOLLOUT) Flush(*conn);
        if (conn->fd >= 0 && (event.events & (EPOLLIN | EPOLLHUP | EPOLLERR))) ReadFrom(*conn, now);
      }
      if (n < static_cast<int>(ready.size())) break;
    }
  }

  void ReadFrom(Conn& conn, RoomClock::time_point now) {
    const std::size_t have = conn.input.size();
    const auto n = ::recv(conn.fd, readBuffer.data() + have, readBuffer.size() - have, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) return Release(conn);  // gone, or shut by the client
    conn.lastHeard = now;
    conn.pinged = false;
    Consume(conn, static_cast<std::size_t>(n), now);
  }

  // Hands on the whole frames of the connection's kept bytes and `fresh` new ones at
  // readBuffer's `input.size()`; keeps the start of a frame still to come.
  void Consume(Conn& conn, std::size_t fresh, RoomClock::time_point now) {
    const std::size_t have = conn.input.size();
    if (have > 0) std::memcpy(readBuffer.data(), conn.input.data(), have);
    std::span<std::uint8_t> rest(readBuffer.data(), have + fresh);
    bool closed = false;
    while (auto frame = conn.frames.Next(rest)) {
      switch (frame->opcode) {
        case WsOpcode::Binary:
        case WsOpcode::Text:  // no message of ours: RoomCore drops it as malformed
          if (conn.phase == Phase::Open) core.Receive(conn.id, frame->payload, now);
          break;
        case WsOpcode::Ping:
          SendControl(conn, WsOpcode::Pong, frame->payload);
          break;
        case WsOpcode::Close:
          // The client's code goes back (a code is two bytes; the reason is not needed).
          if (!conn.closeSent)
            SendControl(conn, WsOpcode::Close,
                        frame->payload.first(std::min<std::size_t>(frame->payload.size(), 2)));
          closed = true;
          break;
        default:
          break;
      }
      if (closed || conn.phase == Phase::Dropped) break;
    }
    if (conn.phase == Phase::Dropped) return;
    if (closed) return Release(conn);
    if (const auto code = conn.frames.fault()) {
      spdlog::info("room: ws {} broke the framing: closing with {}", conn.address.Text(), code);
      conn.input = {};
      if (conn.closeSent) return;
      DropQueues(conn);
      SendClose(conn, code);
      // What it sends from here on is read and thrown away; once the socket has taken the
      // close frame, our side ends, so the client sees the end without answering.
      if (conn.fd >= 0 && conn.writing.empty()) ::shutdown(conn.fd, SHUT_WR);
      return;
    }
    if (rest.empty())
      conn.input = {};
    else
      conn.input.assign(rest.begin(), rest.end());
  }

  // The connection is over, whichever way: the room hears it leave, the handle is free.
  void Release(Conn& conn) {
    if (conn.handshake) {
      conn.handshake->over = true;
      beast::error_code ignored;
      conn.handshake->ws.next_layer().close(ignored);
    }
    CloseSocket(conn);
    const auto id = conn.id;
    const auto handle = conn.handle;
    conns[handle].reset();
    freeHandles.push_back(handle);
    --metrics.connections;
    if (id >= 0) core.Closed(id);
  }

  void CloseSocket(Conn& conn) {
    if (conn.fd < 0) return;
    ::epoll_ctl(open->native_handle(), EPOLL_CTL_DEL, conn.fd, nullptr);
    ::close(conn.fd);
    conn.fd = -1;
  }

  // A socket that failed in a write, or a player past its cap: closed at once, released
  // once the pass is over (the room may be sending to it as we speak).
  void Drop(Conn& conn) {
    if (conn.phase == Phase::Dropped) return;
    CloseSocket(conn);
    DropQueues(conn);
    conn.input = {};
    conn.phase = Phase::Dropped;
    dropped.push_back(conn.handle);
  }

  void ReleaseDropped() {
    for (const auto handle : std::exchange(dropped, {})) {
      if (conns[handle] && conns[handle]->phase == Phase::Dropped) Release(*conns[handle]);
    }
  }

  void Sweep(RoomClock::time_point now) {
    const auto timeout = std::chrono::milliseconds(settings.timeoutMs);
    for (std::size_t i = 0; i < conns.size(); ++i) {
      auto* conn = conns[i].get();
      if (!conn || conn->phase == Phase::Dropped) continue;
      if (conn->phase == Phase::Handshake) {
        // A connection that never finishes its handshake holds a socket for nothing.
        if (now > conn->handshake->deadline) {
          ++metrics.refusedHandshakes;
          Release(*conn);
        }
        continue;
      }
      const auto silent = now - conn->lastHeard;
      if (silent >= timeout || (conn->phase == Phase::Closing && now >= conn->closeBy)) {
        Release(*conn);
      } else if (silent >= timeout / 2 && !conn->pinged && conn->phase == Phase::Open) {
        // A live client answers at once; silence until the time-out ends it.
        conn->pinged = true;
        SendControl(*conn, WsOpcode::Ping, {});
      }
    }
  }

  // ---- writing ----

  std::size_t Backlog(const Conn& conn) const {
    return conn.writing.size() - conn.written + conn.queued;
  }

  // Sends one frame, or what of it the socket takes: the rest waits in `writing`, which
  // must be empty.
  void SendFrame(Conn& conn, WsOpcode opcode, std::span<const std::uint8_t> payload) {
    std::uint8_t header[10];
    const auto headerSize = WsFrameHeader(opcode, payload.size(), header);
    iovec parts[2] = {{header, headerSize},
                      {const_cast<std::uint8_t*>(payload.data()), payload.size()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = payload.empty() ? 1 : 2;
    auto n = ::sendmsg(conn.fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return Drop(conn);
      n = 0;
    }
    const auto sent = static_cast<std::size_t>(n);
    if (sent == headerSize + payload.size()) return;
    if (sent < headerSize) conn.writing.assign(header + sent, header + headerSize);
    const auto from = sent > headerSize ? sent - headerSize : 0;
    conn.writing.insert(conn.writing.end(), payload.begin() + static_cast<std::ptrdiff_t>(from),
                        payload.end());
    conn.written = 0;
    WatchWrites(conn, true);
  }

  // A control frame goes behind what is being written, before the queued messages.
  void SendControl(Conn& conn, WsOpcode opcode, std::span<const std::uint8_t> payload) {
    if (conn.fd < 0) return;
    if (conn.writing.empty()) return SendFrame(conn, opcode, payload);
    std::uint8_t header[10];
    const auto headerSize = WsFrameHeader(opcode, payload.size(), header);
    conn.writing.insert(conn.writing.end(), header, header + headerSize);
    conn.writing.insert(conn.writing.end(), payload.begin(), payload.end());
  }

  void SendClose(Conn& conn, std::uint16_t code) {
    const std::uint8_t payload[2] = {static_cast<std::uint8_t>(code >> 8),
                                     static_cast<std::uint8_t>(code)};
    if (conn.phase != Phase::Closing) StartClosing(conn);
    conn.closeWhenSent = false;
    conn.closeSent = true;
    SendControl(conn, WsOpcode::Close, payload);
  }

  // What is queued still goes, and the client's answer to our close is awaited, a few
  // seconds at most.
  void StartClosing(Conn& conn) {
    conn.phase = Phase::Closing;
    conn.closeBy = RoomClock::now() + std::chrono::milliseconds(settings.helloTimeoutMs);
  }

  void WatchWrites(Conn& conn, bool on) {
    if (conn.watchingWrites == on || conn.fd < 0) return;
    conn.watchingWrites = on;
    epoll_event watch{};
    watch.events = on ? EPOLLIN | EPOLLOUT : EPOLLIN;
    watch.data.u32 = conn.handle;
    ::epoll_ctl(open->native_handle(), EPOLL_CTL_MOD, conn.fd, &watch);
  }

  // The socket takes more: what was left of a frame, then the queued messages in order.
  void Flush(Conn& conn) {
    while (conn.fd >= 0) {
      if (!conn.writing.empty()) {
        const auto n = ::send(conn.fd, conn.writing.data() + conn.written,
                              conn.writing.size() - conn.written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
          if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) Drop(conn);
          return;
        }
        conn.written += static_cast<std::size_t>(n);
        if (conn.written < conn.writing.size()) return;
        conn.writing = Bytes{};
        conn.written = 0;
      }
      Bytes next;
      if (conn.reliableNext < conn.reliable.size()) {
        next = std::move(conn.reliable[conn.reliableNext++]);
        if (conn.reliableNext == conn.reliable.size()) {
          conn.reliable = {};
          conn.reliableNext = 0;
        } else if (conn.reliableNext >= 64 && conn.reliableNext * 2 >= conn.reliable.size()) {
          // A queue that never quite empties drops what it has written now and then.
          conn.reliable.erase(
              conn.reliable.begin(),
              conn.reliable.begin() + static_cast<std::ptrdiff_t>(conn.reliableNext));
          conn.reliableNext = 0;
        }
      } else if (!conn.state.empty()) {
        next = std::exchange(conn.state, Bytes{});
      } else {
        break;
      }
      conn.queued -= next.size();
      SendFrame(conn, WsOpcode::Binary, next);
      if (!conn.writing.empty()) return;
    }
    if (conn.fd < 0) return;
    WatchWrites(conn, false);
    if (conn.closeWhenSent) SendClose(conn, kWsCloseNormal);
  }

  void DropQueues(Conn& conn) {
    conn.reliable = {};
    conn.reliableNext = 0;
    conn.state = Bytes{};
    conn.queued = 0;
    conn.closeWhenSent = false;
  }

  void Queue(Conn& conn, std::span<const std::uint8_t> bytes, Delivery delivery) {
    if (conn.writing.empty()) {
      SendFrame(conn, WsOpcode::Binary, bytes);
    } else if (delivery == Delivery::Reliable) {
      conn.reliable.emplace_back(bytes.begin(), bytes.end());
      conn.queued += bytes.size();
    } else if (conn.state.empty()) {
      conn.state.assign(bytes.begin(), bytes.end());
      conn.queued += bytes.size();
    } else {
      conn.queued -= conn.state.size();
      if (MergeStates(conn.state, bytes))
        ++metrics.coalescedStates;
      else
        conn.state.assign(bytes.begin(), bytes.end());
      conn.queued += conn.state.size();
    }
    if (conn.phase == Phase::Dropped || Backlog(conn) <= settings.wsBacklog) return;
    ++metrics.backlogDrops;
    spdlog::info("room: ws {} dropped: {} bytes unsent past the cap of {}", conn.address.Text(),
                 Backlog(conn), settings.wsBacklog);
    Drop(conn);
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
  const int ready = ::epoll_create1(EPOLL_CLOEXEC);
  if (ready < 0) {
    if (error) *error = "no epoll for the WebSocket connections";
    return false;
  }
  impl.open.emplace(impl.io, ready);
  impl.readBuffer.resize(64 * 1024);
  impl.nextSweep = RoomClock::now() + impl.sweepPeriod;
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
  if (!impl.openWatched) {
    impl.openWatched = true;
    impl.open->async_wait(asio::posix::descriptor_base::wait_read,
                          [&impl](beast::error_code) { impl.openWatched = false; });
  }
  if (impl.io.stopped()) impl.io.restart();
  if (wait > RoomClock::duration::zero()) impl.io.run_one_for(wait);
  impl.io.poll();
  // The open sockets' list woke Asio: some are ready.
  if (!impl.openWatched) impl.ServeReady();
  impl.ReleaseDropped();
  const auto now = RoomClock::now();
  if (now < impl.nextSweep) return;
  impl.nextSweep = now + impl.sweepPeriod;
  impl.Sweep(now);
  impl.ReleaseDropped();
}

void WsListener::ResetAll() {
  auto& impl = *impl_;
  // The server is stopping: the rooms need not hear each one leave.
  for (auto& conn : impl.conns) {
    if (!conn) continue;
    conn->id = -1;
    impl.Release(*conn);
  }
  impl.dropped.clear();
}

WsMetrics WsListener::Metrics() const {
  return impl_->metrics;
}

std::size_t WsListener::Send(std::span<const std::uint32_t> handles,
                             std::span<const std::uint8_t> bytes, Delivery delivery) {
  auto& impl = *impl_;
  std::size_t queued = 0;
  for (const auto handle : handles) {
    auto* conn = impl.conns[handle].get();
    if (!conn || conn->phase != Impl::Phase::Open) continue;
    impl.Queue(*conn, bytes, delivery);
    ++queued;
  }
  return queued;
}

void WsListener::Close(std::uint32_t handle) {
  auto& impl = *impl_;
  auto* conn = impl.conns[handle].get();
  if (!conn || conn->phase != Impl::Phase::Open) return;
  impl.StartClosing(*conn);
  if (conn->writing.empty())
    impl.SendClose(*conn, kWsCloseNormal);
  else
    conn->closeWhenSent = true;
}

}  // namespace pa::room
