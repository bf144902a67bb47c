#pragma once
// A WebSocket client of the bare socket, for tests that must do what the real client never
// does: offer another subprotocol, name a foreign page, or stop reading its socket.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pa::room::testing {

class RawWs {
 public:
  using Clock = std::chrono::steady_clock;

  // Connects to 127.0.0.1:port with a receive buffer of `receiveBuffer` bytes (0: the
  // system's) and sends the upgrade request with `headers` (each "Name: value\r\n"), or a
  // plain web request when `upgrade` is false.
  RawWs(std::uint16_t port, const std::string& headers, int receiveBuffer = 0,
        bool upgrade = true) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return;
    const std::string upgradeHeaders =
        "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                (upgrade ? upgradeHeaders : std::string()) + headers + "\r\n";
    WriteAll(request.data(), request.size());
  }
  ~RawWs() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawWs(const RawWs&) = delete;
  RawWs& operator=(const RawWs&) = delete;

  // Each write goes out at once, however small.
  void NoDelay() {
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }

  // The HTTP status of the answer (101 when upgraded), 0 when none came in time.
  int Status(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto until = Clock::now() + limit;
    while (in_.find("\r\n\r\n") == std::string::npos)
      if (!ReadSome(until)) return 0;
    const auto end = in_.find("\r\n\r\n") + 4;
    head_ = in_.substr(0, end);
    in_.erase(0, end);
    int status = 0;
    std::sscanf(head_.c_str(), "HTTP/1.1 %d", &status);
    return status;
  }
  const std::string& head() const { return head_; }

  // One binary message to the server, masked as a client must.
  void Send(const std::vector<std::uint8_t>& payload) { SendFrame(0x2, payload); }

  // One frame of any opcode; `first` sets the first byte's flag bits (0x80 is the last
  // fragment, 0x70 the reserved ones) and `masked` whether it is masked, as a client must.
  void SendFrame(int opcode, const std::vector<std::uint8_t>& payload, int first = 0x80,
                 bool masked = true) {
    WriteAll(Frame(opcode, payload, first, masked));
  }

  // The frame's bytes, to send with others in one write.
  static std::vector<std::uint8_t> Frame(int opcode, const std::vector<std::uint8_t>& payload,
                                         int first = 0x80, bool masked = true) {
    std::vector<std::uint8_t> frame = {static_cast<std::uint8_t>(first | opcode)};
    const std::uint8_t maskBit = masked ? 0x80 : 0;
    const std::size_t n = payload.size();
    if (n < 126) {
      frame.push_back(static_cast<std::uint8_t>(maskBit | n));
    } else {
      frame.push_back(maskBit | 126);
      frame.push_back(static_cast<std::uint8_t>(n >> 8));
      frame.push_back(static_cast<std::uint8_t>(n));
    }
    const std::uint8_t mask[4] = {0x12, 0x34, 0x56, 0x78};
    if (masked) frame.insert(frame.end(), mask, mask + 4);
    for (std::size_t i = 0; i < n; ++i)
      frame.push_back(masked ? payload[i] ^ mask[i % 4] : payload[i]);
    return frame;
  }

  void WriteAll(const std::vector<std::uint8_t>& bytes) { WriteAll(bytes.data(), bytes.size()); }

  // The next frame from the server, control frames included: its opcode and payload, or
  // nothing when none came within `limit` or the connection ended.
  std::optional<std::pair<int, std::vector<std::uint8_t>>> NextFrame(
      std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    for (;;) {
      if (auto frame = TakeFrame()) return frame;
      if (closed_ || !ReadSome(until)) return std::nullopt;
    }
  }

  // The next data message from the server (control frames are skipped), or nothing when none
  // came within `limit` or the connection ended.
  std::optional<std::vector<std::uint8_t>> Next(std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    for (;;) {
      if (auto frame = TakeFrame()) {
        if (frame->first >= 0x8) {
          if (frame->first == 0x8) closed_ = true;
          continue;
        }
        return std::move(frame->second);
      }
      if (closed_ || !ReadSome(until)) return std::nullopt;
    }
  }

  // True once the server ended the connection (a close frame, or the socket shut).
  bool Ended(std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (!closed_) {
      while (TakeFrame()) {
      }
      if (closed_) break;
      if (!ReadSome(until)) return closed_;
    }
    return true;
  }

 private:
  void WriteAll(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
      const auto n = ::send(fd_, p, size, MSG_NOSIGNAL);
      if (n <= 0) return;
      p += n;
      size -= static_cast<std::size_t>(n);
    }
  }

  bool ReadSome(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buf[4096];
    const auto n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    in_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  // An unmasked frame from the buffer: its opcode and payload.
  std::optional<std::pair<int, std::vector<std::uint8_t>>> TakeFrame() {
    if (in_.size() < 2) return std::nullopt;
    const auto* b = reinterpret_cast<const std::uint8_t*>(in_.data());
    std::size_t length = b[1] & 0x7f, at = 2;
    if (length == 126) {
      if (in_.size() < 4) return std::nullopt;
      length = static_cast<std::size_t>(b[2] << 8 | b[3]);
      at = 4;
    } else if (length == 127) {
      if (in_.size() < 10) return std::nullopt;
      length = 0;
      for (int i = 2; i < 10; ++i)
        length = length << 8 | b[i];
      at = 10;
    }
    if (in_.size() < at + length) return std::nullopt;
    std::pair<int, std::vector<std::uint8_t>> frame{b[0] & 0x0f, {b + at, b + at + length}};
    in_.erase(0, at + length);
    return frame;
  }

  int fd_ = -1;
  std::string in_;
  std::string head_;
  bool closed_ = false;
};

}  // namespace pa::room::testing
