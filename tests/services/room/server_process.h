#pragma once
// A real arena-room process on loopback for one test, on a port of its own.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace pa::room::testing {

class ServerProcess {
 public:
  // Starts arena-room with --bind 127.0.0.1:0 and the extra arguments; waits for its port.
  explicit ServerProcess(std::vector<std::string> args = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool Running() const { return child_ && child_->Running(); }
  std::uint16_t Port() const { return port_; }
  // The WebSocket listener's port, when the arguments asked for one (--ws-bind).
  std::uint16_t WsPort() const { return wsPort_; }
  // SIGKILL: the server vanishes without a word.
  void Kill();
  // SIGTERM, then the process's exit status and everything it printed on stdout.
  int Terminate(std::string* output);

 private:
  std::unique_ptr<pa::testing::ChildProcess> child_;
  int out_ = -1;
  std::uint16_t port_ = 0;
  std::uint16_t wsPort_ = 0;
  std::string printed_;
};

}  // namespace pa::room::testing
