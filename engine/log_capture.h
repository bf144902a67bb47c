#pragma once

// For tests: records what is logged (the game's Debug log and the engine's lines) while alive.

#include <memory>
#include <string>
#include <vector>

namespace pa {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Messages in order, without time stamps or levels.
  std::vector<std::string> lines() const;
  bool Contains(const std::string& part) const;
  void Clear();

  struct Sink;

 private:
  std::shared_ptr<Sink> sink_;
};

}  // namespace pa
