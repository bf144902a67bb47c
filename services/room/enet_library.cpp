#include "services/room/enet_library.h"

#include <enet/enet.h>
#include <spdlog/spdlog.h>

#include <mutex>

namespace pa::room {

bool EnetLibrary::Acquire() {
  // The embedded server runs on its own thread, so the first start may race with a client's.
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = enet_initialize() == 0;
    if (!ok) spdlog::error("room: ENet failed to start");
  });
  return ok;
}

}  // namespace pa::room
