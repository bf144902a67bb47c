#include "arena_process.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef PA_ARENA_PATH
#error "PA_ARENA_PATH names the arena program"
#endif

namespace pa::e2e {

namespace fs = std::filesystem;

ArenaProcess::ArenaProcess(const fs::path& dataDir, const std::string& script,
                           ArenaOptions options) {
  // Each run its own files, so runs that share a folder never read each other's.
  static std::atomic<int> runs{0};
  const std::string run = std::to_string(++runs);
  const fs::path files = options.files.empty() ? dataDir : options.files;
  const fs::path scriptFile = files / ("script-" + run + ".txt");
  std::ofstream(scriptFile) << script;
  // Readable by whichever user the launcher plays as.
  fs::permissions(scriptFile, fs::perms::others_read | fs::perms::group_read,
                  fs::perm_options::add);
  output_ = files / ("output-" + run + ".txt");

  std::vector<std::string> argv = options.launcher;
  for (std::string a : {PA_ARENA_PATH, "--headless", "--script"})
    argv.push_back(a);
  argv.push_back(options.listening ? "-" : scriptFile.string());
  argv.push_back("--data-dir");
  argv.push_back(dataDir.string());
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  // No ad is ever ready: a fight never waits on the simulated networks' random fill.
  std::vector<std::string> env = {"PA_ADS_PRIMARY_FILL=0", "PA_ADS_FALLBACK_FILL=0"};
  env.insert(env.end(), options.env.begin(), options.env.end());

  // A socket rather than a pipe: a send to a player that has gone fails instead of raising
  // SIGPIPE in the test.
  int ends[2] = {-1, -1};
  if (options.listening && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  const int out = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  child_ = std::make_unique<pa::testing::ChildProcess>(
      argv, env, pa::testing::ChildProcess::Streams{ends[1], out, out});
  if (out >= 0) close(out);
  if (!options.listening) return;
  close(ends[1]);
  commands_ = ends[0];
  Send(script);
}

ArenaProcess::ArenaProcess(const fs::path& dataDir, const std::string& script,
                           std::vector<std::string> args, bool listening)
    : ArenaProcess(dataDir, script, ArenaOptions{.args = std::move(args), .listening = listening}) {
}

ArenaProcess::~ArenaProcess() {
  if (commands_ >= 0) close(commands_);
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

void ArenaProcess::Kill() {
  if (child_) child_->Kill();
}

int ArenaProcess::Wait(std::chrono::seconds limit) {
  return child_ ? child_->Wait(limit) : -1;
}

int ArenaProcess::Finish(std::chrono::seconds limit) {
  if (commands_ >= 0) close(commands_);
  commands_ = -1;
  return Wait(limit);
}

std::string ArenaProcess::Output() const {
  std::ifstream in(output_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int ArenaProcess::Count(const std::string& needle) const {
  const std::string output = Output();
  int n = 0;
  for (std::size_t at = output.find(needle); at != std::string::npos;
       at = output.find(needle, at + needle.size()))
    ++n;
  return n;
}

bool ArenaProcess::WaitFor(const std::string& needle, std::chrono::seconds limit, int count) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Whether it ended is asked before the output is read, so its last lines are counted.
    const bool ended = !child_ || child_->Ended();
    if (Count(needle) >= count) return true;
    if (ended || std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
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
