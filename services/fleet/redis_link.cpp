/*
 * Keeps one asynchronous hiredis context going and hands each command's reply to its callback.
 * Service() does the socket work: it opens a connection when there is none, writes, reads and
 * applies the deadlines, and hiredis runs OnConnect, OnReply and OnDisconnect from inside those
 * calls. ac_ is null while there is no context; hiredis frees a failed or lost context itself, so
 * OnConnect and OnDisconnect only forget the pointer. sent_ holds one send time per unanswered
 * command, oldest first.
 */
#include "services/fleet/redis_link.h"

#include <hiredis/async.h>
#include <hiredis/hiredis.h>
#include <poll.h>
#include <spdlog/spdlog.h>

namespace pa::fleet {
namespace {

constexpr auto kReconnectPause = std::chrono::milliseconds(250);

// A zero timeout makes this a mere look at the socket. An error or hangup also counts, so hiredis
// gets to discover a refused connect.
bool Writable(int fd) {
  pollfd p{fd, POLLOUT, 0};
  return ::poll(&p, 1, 0) == 1;
}

// Carries the callback through hiredis's void pointer. OnReply deletes it, or Command does when
// hiredis did not take it.
struct Pending {
  RedisLink::Done done;
};

}  // namespace

RedisLink::RedisLink(RedisEndpoint endpoint, std::chrono::milliseconds answerDeadline)
    : endpoint_(std::move(endpoint)), answerDeadline_(answerDeadline) {}

RedisLink::~RedisLink() {
  if (ac_) {
    auto* ac = ac_;
    ac_ = nullptr;
    // With data null, the callbacks run by redisAsyncFree find no link, so OnReply only deletes
    // what was waiting.
    ac->data = nullptr;
    redisAsyncFree(ac);
  }
}

int RedisLink::fd() const {
  return ac_ ? ac_->c.fd : -1;
}

void RedisLink::Open(Clock::time_point now) {
  // Counted from the start of the attempt, so an instant failure waits 250 ms while a link lost
  // after minutes is reopened at the next Service().
  nextAttempt_ = now + kReconnectPause;
  ac_ = redisAsyncConnect(endpoint_.host.c_str(), endpoint_.port);
  if (!ac_) return;
  if (ac_->err) {
    const std::string problem = ac_->errstr;
    redisAsyncFree(ac_);
    ac_ = nullptr;
    if (problem != lastProblem_)
      spdlog::warn("fleet: redis {}:{}: {}", endpoint_.host, endpoint_.port, problem);
    lastProblem_ = problem;
    return;
  }
  ac_->data = this;
  ac_->ev.data = this;
  ac_->ev.addWrite = [](void* self) { static_cast<RedisLink*>(self)->wantWrite_ = true; };
  ac_->ev.delWrite = [](void* self) { static_cast<RedisLink*>(self)->wantWrite_ = false; };
  redisAsyncSetConnectCallback(ac_, &RedisLink::OnConnect);
  redisAsyncSetDisconnectCallback(ac_, &RedisLink::OnDisconnect);
  wantWrite_ = true;  // the connection completes on the first write
}

void RedisLink::OnConnect(const redisAsyncContext* ac, int status) {
  auto* self = static_cast<RedisLink*>(ac->data);
  if (!self) return;
  if (status != REDIS_OK) {
    // hiredis frees the context after this call.
    const std::string problem = ac->errstr;
    if (problem != self->lastProblem_)
      spdlog::warn("fleet: redis {}:{}: {}", self->endpoint_.host, self->endpoint_.port, problem);
    self->lastProblem_ = problem;
    self->ac_ = nullptr;
    self->connected_ = false;
    return;
  }
  self->connected_ = true;
  self->lastProblem_.clear();
  spdlog::info("fleet: redis {}:{} connected", self->endpoint_.host, self->endpoint_.port);
}

void RedisLink::OnDisconnect(const redisAsyncContext* ac, int status) {
  auto* self = static_cast<RedisLink*>(ac->data);
  if (!self) return;
  if (status != REDIS_OK)
    spdlog::warn("fleet: redis {}:{} lost: {}", self->endpoint_.host, self->endpoint_.port,
                 ac->errstr);
  self->ac_ = nullptr;
  self->connected_ = false;
  self->sent_.clear();
}

void RedisLink::OnReply(redisAsyncContext* ac, void* reply, void* privdata) {
  auto* self = static_cast<RedisLink*>(ac->data);
  if (self && !self->sent_.empty()) self->sent_.pop_front();
  auto* pending = static_cast<Pending*>(privdata);
  // A link being destroyed tells nobody: its owner is going too.
  if (self && pending->done) pending->done(static_cast<const redisReply*>(reply));
  delete pending;
}

void RedisLink::Drop(const char* why) {
  if (!ac_) return;
  spdlog::warn("fleet: redis {}:{} dropped: {}", endpoint_.host, endpoint_.port, why);
  auto* ac = ac_;
  // Cleared before the free, so a callback that sends a new command while redisAsyncFree runs is
  // refused by Command().
  ac_ = nullptr;
  connected_ = false;
  sent_.clear();
  // Every waiting command hears null from here.
  redisAsyncFree(ac);
}

void RedisLink::Service(Clock::time_point now) {
  if (!ac_) {
    if (now >= nextAttempt_) Open(now);
    if (!ac_) return;
  }
  // hiredis takes a socket whose connect is still under way for a connected one, so the
  // first write waits until the socket says it is writable.
  if (wantWrite_ && (connected_ || Writable(ac_->c.fd))) redisAsyncHandleWrite(ac_);
  // The write above and this read can each lose the link through a callback, hence the repeated
  // tests of ac_.
  if (ac_ && connected_) redisAsyncHandleRead(ac_);
  if (!ac_) return;
  // nextAttempt_ is the attempt's start plus 250 ms, so with the default deadline of 1500 ms a
  // connect gets 1750 ms.
  if (!connected_ && now - nextAttempt_ > answerDeadline_) return Drop("no connection in time");
  if (!sent_.empty() && now - sent_.front() > answerDeadline_) Drop("no answer in time");
}

bool RedisLink::Command(const std::vector<std::string>& args, Done done) {
  if (!ac_ || !connected_) return false;
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  argv.reserve(args.size());
  lengths.reserve(args.size());
  for (const auto& a : args) {
    argv.push_back(a.data());
    // Explicit lengths let arguments hold zero bytes, as random ticket ids may.
    lengths.push_back(a.size());
  }
  auto* pending = new Pending{std::move(done)};
  if (redisAsyncCommandArgv(ac_, &RedisLink::OnReply, pending, static_cast<int>(argv.size()),
                            argv.data(), lengths.data()) != REDIS_OK) {
    delete pending;
    return false;
  }
  sent_.push_back(Clock::now());
  return true;
}

}  // namespace pa::fleet
