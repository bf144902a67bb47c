#pragma once
// One connection to a Redis server that never blocks the loop it lives in. hiredis's
// asynchronous side is driven by hand: the owner of the loop watches fd() and calls Service()
// when it is readable, and at least every few milliseconds. A command that waits longer than
// the answer deadline takes the link down, so a Redis that hangs reads as one that is gone;
// the link then comes back by itself.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct redisAsyncContext;
struct redisReply;

namespace pa::fleet {

struct RedisEndpoint {
  std::string host = "127.0.0.1";
  std::uint16_t port = 6379;
};

class RedisLink {
 public:
  using Clock = std::chrono::steady_clock;
  // The reply, or null when the link went down before it came.
  using Done = std::function<void(const redisReply*)>;

  explicit RedisLink(RedisEndpoint endpoint,
                     std::chrono::milliseconds answerDeadline = std::chrono::milliseconds(1500));
  ~RedisLink();
  RedisLink(const RedisLink&) = delete;
  RedisLink& operator=(const RedisLink&) = delete;

  // Reads and writes what it can, answers commands, notices a dead or silent server and
  // reconnects after a pause.
  void Service(Clock::time_point now);
  // The socket to watch for reading; -1 while there is none.
  int fd() const;
  bool connected() const { return connected_; }
  // Queues a command, written at the next Service(); false (and `done` is never called) while
  // the link is down. `done` runs inside a later Service(), with null when the link drops first;
  // a link destroyed first calls nobody, its owner going with it.
  bool Command(const std::vector<std::string>& args, Done done);

 private:
  static void OnConnect(const redisAsyncContext* ac, int status);
  static void OnDisconnect(const redisAsyncContext* ac, int status);
  static void OnReply(redisAsyncContext* ac, void* reply, void* privdata);
  void Open(Clock::time_point now);
  void Drop(const char* why);

  RedisEndpoint endpoint_;
  std::chrono::milliseconds answerDeadline_;
  redisAsyncContext* ac_ = nullptr;
  bool connected_ = false;
  bool wantWrite_ = false;
  Clock::time_point nextAttempt_{};
  std::deque<Clock::time_point> sent_;  // Redis answers in order: the oldest waits longest
  std::string lastProblem_;
};

}  // namespace pa::fleet
