#pragma once

// For the room layer only; game code never includes it: how remote calls reach a network
// view and how a copy made outside a network instantiation gets its identity.

#include <string>

#include "platform/room.h"

namespace pa {

struct NetworkViewAccess {
  // False when no handler of `method` is registered.
  static bool Dispatch(NetworkView& view, const std::string& method, const RoomValues& args,
                       const RpcInfo& info) {
    return view.Dispatch(method, args, info);
  }
  static void SetIdentity(NetworkView& view, int viewId, int owner, int creator);
};

}  // namespace pa
