/*
 * Builds outgoing frame headers and parses a client's byte stream into whole messages. Next checks
 * each header before waiting for its payload, so a bad or oversized frame is refused early.
 * Single-frame messages and control frames point into the caller's buffer, while fragments are
 * gathered in message_ across calls. The first broken rule goes through Fail and stops the reader
 * for good.
 */
#include "services/room/ws_frames.h"

namespace pa::room {

std::size_t WsFrameHeader(WsOpcode opcode, std::size_t size, std::uint8_t (&out)[10]) {
  out[0] = static_cast<std::uint8_t>(0x80 | static_cast<std::uint8_t>(opcode));
  if (size < 126) {
    out[1] = static_cast<std::uint8_t>(size);
    return 2;
  }
  if (size <= 0xffff) {
    // 126 announces a 16-bit big-endian length: 300 (0x012c) gives 126, 0x01, 0x2c.
    out[1] = 126;
    out[2] = static_cast<std::uint8_t>(size >> 8);
    out[3] = static_cast<std::uint8_t>(size);
    return 4;
  }
  out[1] = 127;
  for (int i = 0; i < 8; ++i)
    out[2 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(size) >> (56 - 8 * i));
  return 10;
}

// Records the close code, which makes each later Next return nothing, and frees any partial
// message.
std::optional<WsFrameReader::Frame> WsFrameReader::Fail(std::uint16_t code) {
  fault_ = code;
  message_ = {};
  inMessage_ = false;
  return std::nullopt;
}

std::optional<WsFrameReader::Frame> WsFrameReader::Next(std::span<std::uint8_t>& data) {
  if (fault_) return std::nullopt;
  // The last payload returned points into message_, so it can be freed only now.
  if (handedJoined_) {
    // A joined message costs nothing once it has been handed on.
    message_ = {};
    handedJoined_ = false;
  }
  for (;;) {
    if (data.size() < 2) return std::nullopt;
    const bool fin = data[0] & 0x80;
    const auto opcode = static_cast<WsOpcode>(data[0] & 0x0f);
    // No extension was agreed, so no reserved bit may be set.
    if (data[0] & 0x70) return Fail(kWsCloseProtocolError);
    const bool control = data[0] & 0x08;
    switch (opcode) {
      case WsOpcode::Continuation:
      case WsOpcode::Text:
      case WsOpcode::Binary:
      case WsOpcode::Close:
      case WsOpcode::Ping:
      case WsOpcode::Pong:
        break;
      default:
        return Fail(kWsCloseProtocolError);
    }
    // A client masks every frame it sends.
    if (!(data[1] & 0x80)) return Fail(kWsCloseProtocolError);
    std::uint64_t length = data[1] & 0x7f;
    std::size_t header = 2;
    if (length == 126) {
      if (data.size() < 4) return std::nullopt;
      length = static_cast<std::uint64_t>(data[2]) << 8 | data[3];
      header = 4;
      if (length < 126) return Fail(kWsCloseProtocolError);  // the shortest form is required
    } else if (length == 127) {
      if (data.size() < 10) return std::nullopt;
      length = 0;
      for (int i = 2; i < 10; ++i)
        length = length << 8 | data[i];
      header = 10;
      if (length <= 0xffff || length >> 63) return Fail(kWsCloseProtocolError);
    }
    if (control) {
      if (!fin || length > kWsMaxControl) return Fail(kWsCloseProtocolError);
    } else if (opcode == WsOpcode::Continuation) {
      if (!inMessage_) return Fail(kWsCloseProtocolError);
      // message_ never outgrows maxMessage_, so the subtraction cannot wrap. With a cap of 100 and
      // 80 held, 21 more bytes fail.
      if (length > maxMessage_ - message_.size()) return Fail(kWsCloseTooBig);
    } else {
      if (inMessage_) return Fail(kWsCloseProtocolError);  // a new message inside another
      if (length > maxMessage_) return Fail(kWsCloseTooBig);
    }
    // The caps above keep `length` small from here on.
    const auto size = static_cast<std::size_t>(length);
    // Returns before unmasking or moving `data`, so the same header can be parsed again once more
    // bytes arrive. Unmasking a partial payload would XOR it twice.
    if (data.size() < header + 4 + size) return std::nullopt;
    const std::uint8_t* mask = data.data() + header;
    const std::span<std::uint8_t> payload = data.subspan(header + 4, size);
    for (std::size_t i = 0; i < size; ++i)
      payload[i] ^= mask[i & 3];
    data = data.subspan(header + 4 + size);

    // A control frame between fragments leaves by here, with message_ and inMessage_ untouched.
    if (control || (fin && opcode != WsOpcode::Continuation)) return Frame{opcode, payload};
    if (opcode != WsOpcode::Continuation) {
      messageOpcode_ = opcode;
      inMessage_ = true;
      message_.assign(payload.begin(), payload.end());
      continue;
    }
    message_.insert(message_.end(), payload.begin(), payload.end());
    if (!fin) continue;
    inMessage_ = false;
    // message_ must outlive this return, so clearing it is left to the next call.
    handedJoined_ = true;
    return Frame{messageOpcode_, message_};
  }
}

}  // namespace pa::room
