/*
 * Hooks a sink into spdlog's default logger for the lifetime of a LogCapture and stores the bare
 * text of the messages that reach it. Appending, copying and clearing all hold the sink's mutex,
 * and searches run on a copy.
 */
#include "engine/log_capture.h"

#include <algorithm>
#include <mutex>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

namespace pa {

struct LogCapture::Sink : spdlog::sinks::base_sink<std::mutex> {
  std::vector<std::string> lines;
  // base_sink calls this with mutex_ already held, so locking it again here would deadlock.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    // The payload is only a view into the logger's buffer, so its text is copied.
    lines.emplace_back(msg.payload.data(), msg.payload.size());
  }
  void flush_() override {}
  std::vector<std::string> Copy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines;
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines.clear();
  }
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
  spdlog::default_logger()->sinks().push_back(sink_);
}

LogCapture::~LogCapture() {
  auto& sinks = spdlog::default_logger()->sinks();
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
}

std::vector<std::string> LogCapture::lines() const {
  return sink_->Copy();
}

bool LogCapture::Contains(const std::string& part) const {
  for (const auto& l : lines())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

void LogCapture::Clear() {
  sink_->Reset();
}

}  // namespace pa
