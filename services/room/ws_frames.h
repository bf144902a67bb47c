#pragma once
// WebSocket frames between the room server and its clients, once the handshake is done:
// reading what a client sends (masked frames, no extensions, messages of a capped size,
// fragments joined, control frames between them) and the header of what the server sends.
// No socket here: the listener hands in what it read and writes what this makes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pa::room {

enum class WsOpcode : std::uint8_t {
  Continuation = 0x0,
  Text = 0x1,
  Binary = 0x2,
  Close = 0x8,
  Ping = 0x9,
  Pong = 0xa,
};

// The close codes the server sends.
inline constexpr std::uint16_t kWsCloseNormal = 1000;
inline constexpr std::uint16_t kWsCloseProtocolError = 1002;
inline constexpr std::uint16_t kWsCloseTooBig = 1009;

// The longest header of a frame: two bytes, eight of length, four of mask.
inline constexpr std::size_t kWsMaxHeader = 14;
// A control frame's payload never passes this.
inline constexpr std::size_t kWsMaxControl = 125;

// Writes the header of an unmasked, final frame of `size` payload bytes into `out`; returns
// its length (2, 4 or 10 bytes).
std::size_t WsFrameHeader(WsOpcode opcode, std::size_t size, std::uint8_t (&out)[10]);

// One client's frames, read as they come: a connection keeps one of these.
class WsFrameReader {
 public:
  // What the client sent: a whole message (Text or Binary) or a control frame.
  struct Frame {
    WsOpcode opcode;
    // Valid until the next call of Next; a control frame's payload is at most 125 bytes.
    std::span<const std::uint8_t> payload;
  };

  explicit WsFrameReader(std::size_t maxMessage) : maxMessage_(maxMessage) {}

  // Takes the next whole frame from the front of `data` (unmasking it in place) and moves
  // `data` past it; the fragments of a message are kept here until its last one has come.
  // Nothing when `data` holds no whole frame yet, or when the client broke the rules; then
  // fault() names the close code and the connection must end.
  std::optional<Frame> Next(std::span<std::uint8_t>& data);
  std::uint16_t fault() const { return fault_; }
  // Bytes held for a message still in fragments.
  std::size_t held() const { return message_.size(); }

 private:
  std::optional<Frame> Fail(std::uint16_t code);

  std::size_t maxMessage_;
  std::vector<std::uint8_t> message_;  // a fragmented message's payload so far
  WsOpcode messageOpcode_ = WsOpcode::Binary;
  bool inMessage_ = false;
  bool handedJoined_ = false;  // message_ went out last time: free it on the next call
  std::uint16_t fault_ = 0;
};

}  // namespace pa::room
