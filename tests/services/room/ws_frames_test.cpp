// The server's WebSocket frames without a socket: what a client's bytes read as, whole or cut
// anywhere in two reads, and the headers of what the server sends.

#include "services/room/ws_frames.h"

#include <gtest/gtest.h>

#include "raw_ws.h"

namespace pa::room {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::RawWs;

// Above 125, so that a message at the cap needs the 16-bit length, while half of it still fits the
// 7-bit one.
constexpr std::size_t kCap = 200;

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Multiplying by 7 modulo 256 gives 256 different bytes before the pattern repeats, so a lost or
// shifted byte in a payload shows up in the comparison.
Bytes Filled(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i)
    b[i] = static_cast<std::uint8_t>(i * 7);
  return b;
}

struct Read {
  std::vector<std::pair<WsOpcode, Bytes>> frames;
  std::uint16_t fault = 0;
  std::size_t kept = 0;  // bytes left for the next read
};

// As the listener reads: what a read leaves of an unfinished frame goes before the next.
Read ReadAll(const Bytes& bytes, std::size_t cut) {
  Read out;
  WsFrameReader reader(kCap);
  Bytes kept;
  for (const auto& [from, to] : {std::pair{std::size_t{0}, cut}, std::pair{cut, bytes.size()}}) {
    // The reader sees the leftover and the new piece as one run of bytes, so a header split by the
    // cut is read again from its start.
    Bytes buffer = kept + Bytes(bytes.begin() + from, bytes.begin() + to);
    std::span<std::uint8_t> rest(buffer);
    // Next moves `rest` past what it has consumed. Payloads are copied out because `buffer` lives
    // for only one pass of the outer loop.
    while (auto frame = reader.Next(rest))
      out.frames.emplace_back(frame->opcode, Bytes(frame->payload.begin(), frame->payload.end()));
    out.fault = reader.fault();
    // Leaves before `kept` is updated, so after a fault that count means nothing; the test
    // compares it only for cases without one.
    if (out.fault) break;
    kept.assign(rest.begin(), rest.end());
  }
  out.kept = kept.size();
  return out;
}

TEST(WsFrames, AClientsFramesReadTheSameWholeOrCutAnywhere) {
  const Bytes abc = {'a', 'b', 'c'};
  const Bytes big = Filled(kCap);
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<std::pair<WsOpcode, Bytes>> frames;
    std::uint16_t fault = 0;
    std::size_t kept = 0;
  };
  // Joined fragments come out when the last one arrives, so the ping and pong between them are
  // listed before the message 1, 2, 3, 4. The size limit covers the joined message, not each
  // fragment: 100 + 101 = 201 bytes is one past the cap. Hand-written bytes build headers such as
  // 0xfe, the mask bit plus 126, which announces a 16-bit length.
  const Case cases[] = {
      {"two binary messages",
       RawWs::Frame(0x2, abc) + RawWs::Frame(0x2, {}),
       {{WsOpcode::Binary, abc}, {WsOpcode::Binary, {}}}},
      {"a message at the cap, with a 16-bit length",
       RawWs::Frame(0x2, big),
       {{WsOpcode::Binary, big}}},
      {"fragments joined around a ping and a pong",
       RawWs::Frame(0x2, {1}, 0) + RawWs::Frame(0x9, abc) + RawWs::Frame(0x0, {2, 3}, 0) +
           RawWs::Frame(0xa, {}) + RawWs::Frame(0x0, {4}),
       {{WsOpcode::Ping, abc}, {WsOpcode::Pong, {}}, {WsOpcode::Binary, {1, 2, 3, 4}}}},
      {"a text message keeps its kind through fragments",
       RawWs::Frame(0x1, {'h'}, 0) + RawWs::Frame(0x0, {'i'}),
       {{WsOpcode::Text, {'h', 'i'}}}},
      {"a close frame", RawWs::Frame(0x8, {0x03, 0xe8}), {{WsOpcode::Close, {0x03, 0xe8}}}},
      {"an unfinished frame waits",
       RawWs::Frame(0x2, abc) + Bytes{0x82, 0x83, 1},
       {{WsOpcode::Binary, abc}},
       0,
       3},
      {"an unmasked frame", RawWs::Frame(0x2, abc, 0x80, false), {}, kWsCloseProtocolError},
      {"a reserved bit", RawWs::Frame(0x2, abc, 0xc0), {}, kWsCloseProtocolError},
      {"an unknown opcode", RawWs::Frame(0x3, abc), {}, kWsCloseProtocolError},
      {"a continuation of no message", RawWs::Frame(0x0, abc), {}, kWsCloseProtocolError},
      {"a message inside a fragmented one",
       RawWs::Frame(0x2, abc, 0) + RawWs::Frame(0x2, abc),
       {},
       kWsCloseProtocolError},
      {"a fragmented ping", RawWs::Frame(0x9, abc, 0), {}, kWsCloseProtocolError},
      {"a control frame past 125 bytes", RawWs::Frame(0x9, Filled(126)), {}, kWsCloseProtocolError},
      {"a 16-bit length that fits in 7 bits",
       Bytes{0x82, 0xfe, 0, 3, 0, 0, 0, 0, 'a', 'b', 'c'},
       {},
       kWsCloseProtocolError},
      {"a message past the cap, told by its header alone",
       Bytes{0x82, 0xfe, 0, static_cast<std::uint8_t>(kCap + 1)},
       {},
       kWsCloseTooBig},
      {"a 64-bit length", Bytes{0x82, 0xff, 0x80, 0, 0, 0, 0, 0, 0, 1}, {}, kWsCloseProtocolError},
      {"fragments past the cap",
       RawWs::Frame(0x2, Filled(kCap / 2), 0) + RawWs::Frame(0x0, Filled(kCap / 2 + 1)),
       {},
       kWsCloseTooBig},
      {"frames before a fault are read",
       RawWs::Frame(0x2, abc) + RawWs::Frame(0x2, abc, 0x80, false) + RawWs::Frame(0x2, abc),
       {{WsOpcode::Binary, abc}},
       kWsCloseProtocolError},
  };
  for (const auto& tc : cases) {
    // Both ends are included: a cut at 0 or at the full size leaves one piece empty, which is the
    // uncut read. The 12 bytes of "an unfinished frame waits" are therefore read 13 times.
    for (std::size_t cut = 0; cut <= tc.bytes.size(); ++cut) {
      const auto read = ReadAll(tc.bytes, cut);
      EXPECT_EQ(read.frames, tc.frames) << tc.name << ", cut at " << cut;
      EXPECT_EQ(read.fault, tc.fault) << tc.name << ", cut at " << cut;
      if (!tc.fault) {
        EXPECT_EQ(read.kept, tc.kept) << tc.name << ", cut at " << cut;
      }
    }
  }
}

TEST(WsFrames, AJoinedMessageIsHeldOnlyUntilItIsHandedOn) {
  WsFrameReader reader(kCap);
  Bytes bytes = RawWs::Frame(0x2, Filled(40), 0) + RawWs::Frame(0x0, Filled(20));
  // 2 header bytes, 4 mask bytes and 40 of payload make 46; held() counts the payload alone.
  std::span<std::uint8_t> first(bytes.data(), 46);  // the first fragment
  EXPECT_FALSE(reader.Next(first));
  EXPECT_EQ(reader.held(), 40u);
  std::span<std::uint8_t> rest(bytes.data() + 46, bytes.size() - 46);
  const auto message = reader.Next(rest);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->payload.size(), 60u);
  // Zero is asked for only after this further call, so the test does not pin what held() reports
  // while the joined message is still in the caller's hands.
  EXPECT_FALSE(reader.Next(rest));
  EXPECT_EQ(reader.held(), 0u);
}

TEST(WsFrames, TheServersHeadersCarryTheShortestLength) {
  struct Case {
    WsOpcode opcode;
    std::size_t size;
    Bytes header;
  };
  // Sizes sit on both sides of each change of form: 125 is the last to fit 7 bits, 126 the first
  // with two length bytes, and 65536 the first with eight, high byte first. The second byte never
  // has 0x80 set, as a server does not mask its frames.
  const Case cases[] = {
      {WsOpcode::Binary, 0, {0x82, 0}},
      {WsOpcode::Binary, 125, {0x82, 125}},
      {WsOpcode::Binary, 126, {0x82, 126, 0, 126}},
      {WsOpcode::Close, 2, {0x88, 2}},
      {WsOpcode::Binary, 65535, {0x82, 126, 0xff, 0xff}},
      {WsOpcode::Binary, 65536, {0x82, 127, 0, 0, 0, 0, 0, 1, 0, 0}},
  };
  for (const auto& tc : cases) {
    // Room for the longest header: 2 bytes and a 64-bit length.
    std::uint8_t out[10];
    const auto n = WsFrameHeader(tc.opcode, tc.size, out);
    EXPECT_EQ(Bytes(out, out + n), tc.header) << tc.size;
  }
}

}  // namespace
}  // namespace pa::room
