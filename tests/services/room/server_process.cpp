/*
 * Runs the server as a child process with its stdout on a pipe. The constructor forks, then reads
 * until the first full line has given the port; what it read stays in printed_, and Terminate()
 * adds the rest. A positive pid_ means a child that is not yet reaped: Kill() and Terminate() both
 * wait for it and set pid_ to -1, which turns later calls into no-ops.
 */
#include "server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#ifndef PA_ARENA_ROOM
#error "PA_ARENA_ROOM names the arena-room program"
#endif

namespace pa::room::testing {

ServerProcess::ServerProcess(std::vector<std::string> args) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return;
  std::vector<std::string> argv = {PA_ARENA_ROOM, "--bind", "127.0.0.1:0", "--stats", "--quiet"};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_ = fork();
  if (pid_ == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> cargs;
    for (auto& a : argv)
      cargs.push_back(a.data());
    cargs.push_back(nullptr);
    execv(cargs[0], cargs.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process, which exit() would run and flush a second time.
    _exit(127);
  }
  // While the parent held a write end, read() would never report end of file after the child's
  // death.
  close(pipeFds[1]);
  out_ = pipeFds[0];
  // The first line names the port; give a slow machine a few seconds, not forever.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    pollfd fd{out_, POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    char buf[256];
    const auto n = read(out_, buf, sizeof buf);
    if (n <= 0) break;
    printed_.append(buf, static_cast<std::size_t>(n));
    const auto eol = printed_.find('\n');
    if (eol == std::string::npos) continue;
    unsigned port = 0;
    char host[64];
    if (std::sscanf(printed_.c_str(), "listening %63s %u", host, &port) == 2)
      port_ = static_cast<std::uint16_t>(port);
    break;
  }
  // Without a port the child is of no use; after this Running() is false.
  if (port_ == 0) Kill();
}

ServerProcess::~ServerProcess() {
  Kill();
  if (out_ >= 0) close(out_);
}

void ServerProcess::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

int ServerProcess::Terminate(std::string* output) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // A server that ignores SIGTERM is a failure, not a hang.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      Kill();
      return -1;
    }
    usleep(10000);
  }
  pid_ = -1;
  char buf[4096];
  ssize_t n;
  while ((n = read(out_, buf, sizeof buf)) > 0)
    printed_.append(buf, static_cast<std::size_t>(n));
  if (output) *output = printed_;
  // Death by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace pa::room::testing
