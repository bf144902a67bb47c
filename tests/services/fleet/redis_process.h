#pragma once
// A private redis-server for one test: loopback only, a free port, a temporary folder, no
// persistence; stopped by its own pid when the object goes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "support/child_process.h"

namespace pa::fleet::testing {

class RedisProcess {
 public:
  // Starts on a free port; Running() says whether it answered within a few seconds.
  RedisProcess();
  ~RedisProcess();
  RedisProcess(const RedisProcess&) = delete;
  RedisProcess& operator=(const RedisProcess&) = delete;

  bool Running() const { return child_ && child_->Running(); }
  std::uint16_t Port() const { return port_; }
  std::string Url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
  // SIGKILL: the directory is gone at once, its data with it.
  void Kill();
  // The same port again, empty; false when it did not come up.
  bool Restart();

 private:
  bool Launch();
  std::unique_ptr<pa::testing::ChildProcess> child_;
  std::uint16_t port_ = 0;
  std::filesystem::path dir_;
};

}  // namespace pa::fleet::testing
