/*
 * Runs the arena program as a child process: the constructor forks and execs it with its output
 * going to a file, Send feeds a listening child over a socket, and Output rereads the file
 * whenever asked. Wait and Kill reap the child and set pid_ back to -1, so later calls and the
 * destructor never signal a reaped pid. TempDir makes a scratch folder and removes it again.
 */
#include "arena_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef PA_ARENA_PATH
#error "PA_ARENA_PATH names the arena program"
#endif

namespace pa::e2e {

namespace fs = std::filesystem;

ArenaProcess::ArenaProcess(const fs::path& dataDir, const std::string& script,
                           std::vector<std::string> args, bool listening) {
  const fs::path scriptFile = dataDir / "script.txt";
  std::ofstream(scriptFile) << script;
  output_ = dataDir / "output.txt";
  std::vector<std::string> argv = {PA_ARENA_PATH, "--headless",
                                   "--script",    listening ? "-" : scriptFile.string(),
                                   "--data-dir",  dataDir.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  // A socket rather than a pipe: a send to a player that has gone fails instead of raising
  // SIGPIPE in the test.
  int ends[2] = {-1, -1};
  // On failure pid_ stays -1, so Wait returns -1 and Send false. Close-on-exec drops both ends in
  // the child; the stdin copy from dup2 lacks that flag and survives.
  if (listening && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    if (listening) dup2(ends[1], STDIN_FILENO);
    const int out = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    close(out);
    // No ad is ever ready: a fight never waits on the simulated networks' random fill.
    setenv("PA_ADS_PRIMARY_FILL", "0", 1);
    setenv("PA_ADS_FALLBACK_FILL", "0", 1);
    std::vector<char*> cargs;
    for (auto& a : argv)
      cargs.push_back(a.data());
    cargs.push_back(nullptr);
    execv(cargs[0], cargs.data());
    // Reached only if execv fails; _exit skips the exit handlers and stdio flushing inherited from
    // the test.
    _exit(127);
  }
  if (!listening) return;
  // While the test held this end too, a send to a dead child would not fail.
  close(ends[1]);
  commands_ = ends[0];
  Send(script);
}

bool ArenaProcess::Send(const std::string& commands) {
  if (commands_ < 0) return false;
  // A send may take only part: with 4 of 10 bytes taken, the next starts at offset 4.
  for (std::size_t sent = 0; sent < commands.size();) {
    const ssize_t n =
        ::send(commands_, commands.data() + sent, commands.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

ArenaProcess::~ArenaProcess() {
  if (commands_ >= 0) close(commands_);
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

void ArenaProcess::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

int ArenaProcess::Wait(std::chrono::seconds limit) {
  if (pid_ <= 0) return -1;
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // WNOHANG yields 0 while the child still runs.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ArenaProcess::Output() const {
  std::ifstream in(output_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "arena-e2e-XXXXXX").string();
  // mkdtemp fills in the X's in place; on failure path_ stays empty and the destructor removes
  // nothing.
  if (mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

}  // namespace pa::e2e
