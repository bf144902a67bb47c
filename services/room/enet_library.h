#pragma once
// ENet's global start-up, shared by the server and every client in the process.

namespace pa::room {

class EnetLibrary {
 public:
  // Starts ENet once for the whole process; false when the platform refuses.
  static bool Acquire();
};

}  // namespace pa::room
