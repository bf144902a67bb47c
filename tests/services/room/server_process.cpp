/*
 * Runs the room server as a child whose stdout is a pipe, and learns its ports from the first
 * lines it prints. The constructor blocks until the ports are read; when it gives up instead, no
 * child is left alive, so Running() tells whether the start worked. What it read stays in
 * `printed_`, and Terminate adds the rest.
 */
#include "server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#ifndef PA_ARENA_ROOM
#error "PA_ARENA_ROOM names the arena-room program"
#endif

namespace pa::room::testing {

ServerProcess::ServerProcess(std::vector<std::string> args) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  std::vector<std::string> argv = {PA_ARENA_ROOM, "--bind", "127.0.0.1:0", "--stats", "--quiet"};
  argv.insert(argv.end(), args.begin(), args.end());
  child_ = std::make_unique<pa::testing::ChildProcess>(
      argv, std::vector<std::string>{}, pa::testing::ChildProcess::Streams{.out = pipeFds[1]});
  // The child holds its own copy of the write end. Were this one left open, read would never
  // report end of file and the loop in Terminate would not end.
  close(pipeFds[1]);
  out_ = pipeFds[0];
  // The first line names the port, the second the WebSocket one when asked for; give a slow
  // machine a few seconds, not forever.
  const bool ws = std::find(args.begin(), args.end(), "--ws-bind") != args.end();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    pollfd fd{out_, POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    char buf[256];
    const auto n = read(out_, buf, sizeof buf);
    if (n <= 0) break;
    printed_.append(buf, static_cast<std::size_t>(n));
    const auto lines = std::count(printed_.begin(), printed_.end(), '\n');
    // One read may stop in the middle of a line; without the newline, port 40123 could be taken
    // for 401.
    if (lines < (ws ? 2 : 1)) continue;
    unsigned port = 0, wsPort = 0;
    char host[64], wsHost[64];
    const int got = std::sscanf(printed_.c_str(), "listening %63s %u\nws-listening %63s %u", host,
                                &port, wsHost, &wsPort);
    if (got >= 2) port_ = static_cast<std::uint16_t>(port);
    // With --ws-bind both ports must parse; zero here leads to the Kill below.
    if (ws && got != 4) port_ = 0;
    wsPort_ = static_cast<std::uint16_t>(wsPort);
    break;
  }
  if (port_ == 0) Kill();
}

ServerProcess::~ServerProcess() {
  Kill();
  if (out_ >= 0) close(out_);
}

void ServerProcess::Kill() {
  if (child_) child_->Kill();
}

int ServerProcess::Terminate(std::string* output) {
  if (!Running()) return -1;
  child_->Signal(SIGTERM);
  // A server that ignores SIGTERM is a failure, not a hang.
  const int code = child_->Wait(std::chrono::seconds(10));
  char buf[4096];
  ssize_t n;
  while ((n = read(out_, buf, sizeof buf)) > 0)
    printed_.append(buf, static_cast<std::size_t>(n));
  if (output) *output = printed_;
  return code;
}

}  // namespace pa::room::testing
