// libFuzzer target for the server's WebSocket frame reader: any bytes from a client must be
// read within the caps or refused with a close code, and the same bytes read in two pieces,
// as two reads of a socket bring them, must give the very same frames.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "services/room/ws_frames.h"

namespace {

constexpr std::size_t kMaxMessage = 1200;

struct Read {
  std::vector<std::pair<pa::room::WsOpcode, std::vector<std::uint8_t>>> frames;
  std::uint16_t fault = 0;
};

// Reads `bytes` as the listener does: the start of an unfinished frame waits for the next
// piece, which is read behind it.
Read ReadInPieces(const std::uint8_t* bytes, std::size_t size, std::size_t cut) {
  Read out;
  pa::room::WsFrameReader reader(kMaxMessage);
  std::vector<std::uint8_t> kept;
  for (const auto& [from, to] : {std::pair{std::size_t{0}, cut}, std::pair{cut, size}}) {
    std::vector<std::uint8_t> buffer = kept;
    buffer.insert(buffer.end(), bytes + from, bytes + to);
    std::span<std::uint8_t> rest(buffer);
    while (auto frame = reader.Next(rest)) {
      const bool control = static_cast<std::uint8_t>(frame->opcode) & 0x8;
      if (frame->payload.size() > (control ? pa::room::kWsMaxControl : kMaxMessage)) std::abort();
      out.frames.emplace_back(
          frame->opcode, std::vector<std::uint8_t>(frame->payload.begin(), frame->payload.end()));
    }
    if (reader.fault()) {
      if (reader.Next(rest)) std::abort();  // a broken connection reads no more
      out.fault = reader.fault();
      return out;
    }
    // What is kept is less than one frame's header and largest payload.
    if (rest.size() + reader.held() > pa::room::kWsMaxHeader + 2 * kMaxMessage) std::abort();
    kept.assign(rest.begin(), rest.end());
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t cut = data[0] % size;
  const auto whole = ReadInPieces(data + 1, size - 1, size - 1);
  const auto pieces = ReadInPieces(data + 1, size - 1, cut > 0 ? cut - 1 : 0);
  if (whole.fault != pieces.fault) std::abort();
  if (whole.frames != pieces.frames) std::abort();
  return 0;
}
