#include "services/cloud/database_file.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string_view>

// POSIX leaves declaring environ to the program. Spawn passes it on so that the children get this
// process's environment.
extern "C" char** environ;

namespace pa::cloud {
namespace {

using Kind = DatabaseProblem::Kind;

DatabaseProblem Problem(Kind kind, std::string detail) {
  return {kind, std::move(detail)};
}

// Reads at most four bytes, most significant first, as SQLite's header stores its numbers: 10 00
// gives 4096.
std::uint32_t BigEndian(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v = (v << 8) | p[i];
  return v;
}

// Whether something can be created in `folder`: a probe file made and removed again.
bool FolderWritable(const std::filesystem::path& folder, std::string& why, int& error) {
  const std::filesystem::path probe = folder / (".cloud-probe-" + std::to_string(::getpid()));
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = errno;
    why = std::strerror(error);
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

// A companion file SQLite will open for writing, when it is there.
DatabaseProblem CheckCompanion(const std::string& path) {
  struct stat st {};
  // A missing companion is no problem, since SQLite creates these files when it needs them.
  if (::stat(path.c_str(), &st) != 0) return {};
  // Opening for writing tests the permission without changing a byte. Anything but a regular file
  // is not opened at all and gets its own wording below.
  const int fd = S_ISREG(st.st_mode) ? ::open(path.c_str(), O_RDWR | O_CLOEXEC) : -1;
  if (fd < 0) {
    return Problem(Kind::SharedMemory,
                   path + " cannot be written" +
                       (S_ISREG(st.st_mode) ? std::string(": ") + std::strerror(errno)
                                            : std::string(" (not a file)")));
  }
  ::close(fd);
  return {};
}

// A name that opens the database at `path` for reading only. Without a "-wal" file beside it
// the file alone holds every row, so it is read as immutable: SQLite then makes no "-shm" or
// "-wal" of its own beside a file it only reads. With one, SQLite must read it too.
std::string ReadOnlyUri(const std::string& path) {
  std::string uri = "file:";
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(c);
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    } else {
      uri += c;
    }
  }
  std::error_code ec;
  uri += std::filesystem::exists(path + "-wal", ec) ? "?mode=ro" : "?mode=ro&immutable=1";
  return uri;
}

int OpenReadOnly(const std::string& path, sqlite3** db) {
  return sqlite3_open_v2(ReadOnlyUri(path).c_str(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                         nullptr);
}

// The format stored in the database, or 0 when it has none yet; read without writing.
DatabaseProblem CheckStoredFormat(const std::string& path) {
  sqlite3* db = nullptr;
  DatabaseProblem problem;
  if (OpenReadOnly(path, &db) != SQLITE_OK) {
    problem = Problem(Kind::Other, db ? sqlite3_errmsg(db) : "out of memory");
  } else {
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(db, "SELECT value FROM cloud_meta WHERE key = 'format'", -1,
                                      &st, nullptr);
    if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
      const std::int64_t format = sqlite3_column_int64(st, 0);
      if (format > kDatabaseFormat) {
        problem =
            Problem(Kind::Newer, "stored format " + std::to_string(format) +
                                     "; this build reads up to " + std::to_string(kDatabaseFormat));
      }
    } else if (rc != SQLITE_OK && sqlite3_errcode(db) == SQLITE_NOTADB) {
      problem = Problem(Kind::NotADatabase, sqlite3_errmsg(db));
    } else if (rc != SQLITE_OK && sqlite3_errcode(db) == SQLITE_CORRUPT) {
      problem = Problem(Kind::Truncated, sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return problem;
}

}  // namespace

bool IsDiskFullErrno(int error) {
  // A file past the process's size limit has no room either.
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

std::string DiskFullError(const std::string& detail) {
  std::string error(kDiskFullError);
  error += " (";
  error += detail;
  error += ')';
  return error;
}

bool IsDiskFull(sqlite3* db) {
  return db && ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_FULL ||
                IsDiskFullErrno(sqlite3_system_errno(db)));
}

sqlite3* OpenConnection(const std::string& path, int flags, std::string& error) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK)
    return db;
  error = db ? sqlite3_errmsg(db) : "out of memory";
  sqlite3_close(db);
  return nullptr;
}

DatabaseProblem CheckDatabaseFile(const std::string& path) {
  const std::filesystem::path file(path);
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    return Problem(Kind::FolderMissing, folder.string() + " is not a folder");
  }
  std::string why;
  int error = 0;
  if (!FolderWritable(folder, why, error)) {
    return Problem(IsDiskFullErrno(error) ? Kind::DiskFull : Kind::FolderNotWritable,
                   folder.string() + ": " + why);
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};  // a new database
  if (!S_ISREG(st.st_mode)) return Problem(Kind::NotAFile, path + " is not a file");
  if (st.st_size == 0) return {};
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return Problem(Kind::ReadOnly, path + ": " + std::strerror(errno));
  std::array<unsigned char, 100> header{};
  const ssize_t got = ::pread(fd, header.data(), header.size(), 0);
  ::close(fd);
  if (got < 16 || std::memcmp(header.data(), "SQLite format 3", 16) != 0) {
    return Problem(Kind::NotADatabase, path + " does not start as an SQLite database does");
  }
  if (got < static_cast<ssize_t>(header.size())) {
    return Problem(Kind::Truncated, path + " ends inside its header");
  }
  // The page count in the header is good when its "valid for" counter matches the change
  // counter; the file must then hold every page.
  std::uint32_t pageSize = BigEndian(&header[16], 2);
  if (pageSize == 1) pageSize = 65536;
  const std::uint32_t pages = BigEndian(&header[28], 4);
  const bool countValid = BigEndian(&header[92], 4) == BigEndian(&header[24], 4);
  if (pageSize < 512 || static_cast<std::uint64_t>(st.st_size) % pageSize != 0 ||
      (countValid &&
       static_cast<std::uint64_t>(st.st_size) < static_cast<std::uint64_t>(pages) * pageSize)) {
    return Problem(Kind::Truncated,
                   path + " is " + std::to_string(st.st_size) + " bytes, shorter than its pages");
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    if (auto p = CheckCompanion(path + suffix)) return p;
  }
  return CheckStoredFormat(path);
}

bool CheckDatabaseIntegrity(const std::string& path, std::vector<std::string>& findings,
                            std::string& error) {
  findings.clear();
  sqlite3* db = nullptr;
  bool ran = false;
  if (OpenReadOnly(path, &db) != SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : "out of memory";
  } else {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
      int rc;
      while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        findings.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
      if (rc != SQLITE_DONE) findings.emplace_back(sqlite3_errmsg(db));
      ran = true;
    } else {
      // A file too damaged to prepare a statement on is a finding of its own.
      findings.emplace_back(sqlite3_errmsg(db));
      ran = true;
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return ran;
}

namespace {

// Runs `argv` with its standard input, output and error on the given descriptors (-1:
// inherited).
pid_t Spawn(const std::vector<std::string>& argv, int in, int out, int err, std::string& error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates made by dup2 stay open across exec even though the originals are close-on-exec,
  // so the child keeps just its standard streams from the pipe.
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  std::vector<char*> args;
  // The pointers refer to the strings in argv, which must outlive the call; the list must end with
  // a null pointer.
  for (const auto& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // Searches PATH for the program and returns the error number itself, which is why strerror gets
  // rc and not errno.
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = "cannot run " + argv[0] + " (" + std::strerror(rc) +
            "); it comes with the Debian package sqlite3";
    return -1;
  }
  return pid;
}

bool Succeeded(pid_t pid) {
  int status = 0;
  // Waits until the child ends and reaps it. A child killed by a signal counts as failed, like one
  // with a non-zero exit status.
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Passes the reader's SQL on to the writer. A ".dump" that met an unreadable page ends in
// "ROLLBACK; -- due to errors", which would throw away every row it did read: that last line
// becomes a COMMIT.
void PassOn(int from, int to) {
  constexpr std::string_view kRollback = "ROLLBACK; -- due to errors\n";
  std::string held;  // the text from the start of its last line, which may be the ROLLBACK
  auto write = [to](std::string_view text) {
    while (!text.empty()) {
      const ssize_t put = ::write(to, text.data(), text.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return;  // the writer is gone; its status tells
      text.remove_prefix(static_cast<std::size_t>(put));
    }
  };
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    held.append(buffer.data(), static_cast<std::size_t>(got));
    if (held.size() < 2) continue;
    const std::size_t lastLine = held.rfind('\n', held.size() - 2);
    if (lastLine == std::string::npos) continue;
    write(std::string_view(held).substr(0, lastLine + 1));
    held.erase(0, lastLine + 1);
  }
  write(held == kRollback ? std::string_view("COMMIT;\n") : std::string_view(held));
}

// The rows of the database at `path`: its accounts, then its objects class by class.
RecoveredDatabase CountRows(const std::string& path) {
  RecoveredDatabase counted;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    auto query = [&](const char* sql, const char* what) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return;
      while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const std::int64_t count = sqlite3_column_int64(st, 1);
        counted.rows.push_back({what ? what : name ? name : "", count});
        counted.total += count;
      }
      sqlite3_finalize(st);
    };
    query("SELECT NULL, count(*) FROM cloud_user", "accounts");
    query("SELECT class, count(*) FROM cloud_object GROUP BY class ORDER BY class", nullptr);
  }
  sqlite3_close(db);
  return counted;
}

// One way of the shell's (".recover" or ".dump") from `source` into the new file `target`.
// False with `error` when the shell could not be started.
bool RunShell(const char* how, const std::string& source, const std::string& target,
              std::string& error) {
  int toUs[2];
  int toWriter[2];
  if (::pipe2(toUs, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  if (::pipe2(toWriter, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    ::close(toUs[0]);
    ::close(toUs[1]);
    return false;
  }
  // A shell without a working ".recover" says so on its error stream; the ".dump" after it
  // speaks.
  const bool quiet = std::string_view(how) == ".recover";
  const int silence = quiet ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
  const pid_t reader =
      Spawn({"sqlite3", "-readonly", ReadOnlyUri(source), how}, -1, toUs[1], silence, error);
  if (silence >= 0) ::close(silence);
  ::close(toUs[1]);
  const pid_t writer =
      reader < 0 ? -1 : Spawn({"sqlite3", "-batch", target}, toWriter[0], -1, -1, error);
  ::close(toWriter[0]);
  if (writer >= 0) {
    // A writer that stops early must not end this program with SIGPIPE.
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    PassOn(toUs[0], toWriter[1]);
    ::sigaction(SIGPIPE, &before, nullptr);
  }
  ::close(toUs[0]);
  ::close(toWriter[1]);
  // A shell that met damage exits with an error after writing what it could read: what
  // counts is what the new file holds.
  if (reader >= 0) Succeeded(reader);
  if (writer >= 0) Succeeded(writer);
  return reader >= 0 && writer >= 0;
}

}  // namespace

RecoveredDatabase RecoverDatabase(const std::string& path, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = path + " is not a file";
    return {};
  }
  // A name nothing else uses, beside the original.
  const auto stamp = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
  const std::string target = path + ".recovered-" + stamp;
  if (std::filesystem::exists(target, ec)) {
    error = target + " already exists";
    return {};
  }
  // The shell's ".recover" where this SQLite has one that works, else its ".dump".
  for (const char* how : {".recover", ".dump"}) {
    error.clear();
    std::filesystem::remove(target, ec);
    if (!RunShell(how, path, target, error)) return {};
    RecoveredDatabase recovered = CountRows(target);
    if (recovered.total > 0) {
      recovered.path = target;
      return recovered;
    }
  }
  std::filesystem::remove(target, ec);
  error = "SQLite could not read a single account or object from " + path;
  return {};
}

}  // namespace pa::cloud
