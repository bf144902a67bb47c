#pragma once

// Completions handed from a backend's worker to the main thread. Pump() runs what was queued
// before it started; anything queued while it runs waits for the next frame, so a callback
// that makes a new call never gets its answer in the same frame.

#include <functional>
#include <mutex>
#include <vector>

namespace pa::cloud {

class CompletionQueue {
 public:
  void Post(std::function<void()> completion) {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(completion));
  }
  void Pump() {
    std::vector<std::function<void()>> ready;
    {
      std::lock_guard lock(mutex_);
      ready.swap(queued_);
    }
    for (auto& completion : ready)
      completion();
  }
  bool Empty() const {
    std::lock_guard lock(mutex_);
    return queued_.empty();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> queued_;
};

}  // namespace pa::cloud
