// libFuzzer target for the room protocol's decoder: any bytes must be refused cleanly or
// decode to a message that encodes back to the very same bytes.

#include <cstdint>
#include <cstdlib>

#include "services/room/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded = pa::room::Decode({data, size});
  if (!decoded.message) return 0;
  const auto again = pa::room::Encode(*decoded.message);
  // Floats are copied bit for bit, so even NaNs survive; any difference is a codec fault.
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  return 0;
}
