/*
 * Examines an SQLite database file before it is used, checks its contents in depth and salvages
 * what a damaged one still holds. CheckDatabaseFile goes from the cheapest test to the dearest,
 * folder, file, header, companion files and then the stored format, and returns the first problem;
 * an empty DatabaseProblem means none was found. CheckDatabaseIntegrity has SQLite walk the whole
 * file. RecoverDatabase pipes one sqlite3 shell into another and builds a new file beside the
 * original, which it opens read-only.
 */
#include "services/cloud/database_file.h"

#include <fcntl.h>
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
bool FolderWritable(const std::filesystem::path& folder, std::string& why) {
  // The process id in the name keeps two processes probing the same folder apart, and O_EXCL makes
  // sure that a file already there is never opened and then removed.
  const std::filesystem::path probe = folder / (".cloud-probe-" + std::to_string(::getpid()));
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = std::strerror(errno);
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

// The format stored in the database, or 0 when it has none yet; read without writing.
DatabaseProblem CheckStoredFormat(const std::string& path) {
  sqlite3* db = nullptr;
  DatabaseProblem problem;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // A failed open may still leave a handle that holds the message; a null one means that not
    // even the handle could be allocated.
    problem = Problem(Kind::Other, db ? sqlite3_errmsg(db) : "out of memory");
  } else {
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(db, "SELECT value FROM cloud_meta WHERE key = 'format'", -1,
                                      &st, nullptr);
    if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
      const std::int64_t format = sqlite3_column_int64(st, 0);
      // An equal or older format passes; only one above kDatabaseFormat is refused.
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
  // Needed after a failed open too, because the handle may exist. Closing a null handle, like
  // finalizing a null statement, does nothing.
  sqlite3_close(db);
  return problem;
}

}  // namespace

// Call this before the process opens the database through SQLite: closing a descriptor here would
// drop the POSIX locks that the process holds on the same file.
DatabaseProblem CheckDatabaseFile(const std::string& path) {
  const std::filesystem::path file(path);
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    return Problem(Kind::FolderMissing, folder.string() + " is not a folder");
  }
  std::string why;
  // The folder itself must be writable, because SQLite creates its journal or -wal and -shm files
  // beside the database.
  if (!FolderWritable(folder, why)) {
    return Problem(Kind::FolderNotWritable, folder.string() + ": " + why);
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};  // a new database
  if (!S_ISREG(st.st_mode)) return Problem(Kind::NotAFile, path + " is not a file");
  // SQLite treats an empty file as a new database, so it must pass before the header tests, which
  // would refuse it.
  if (st.st_size == 0) return {};
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return Problem(Kind::ReadOnly, path + ": " + std::strerror(errno));
  std::array<unsigned char, 100> header{};
  const ssize_t got = ::pread(fd, header.data(), header.size(), 0);
  ::close(fd);
  // Sixteen bytes are compared because the signature includes the NUL that ends the literal.
  if (got < 16 || std::memcmp(header.data(), "SQLite format 3", 16) != 0) {
    return Problem(Kind::NotADatabase, path + " does not start as an SQLite database does");
  }
  if (got < static_cast<ssize_t>(header.size())) {
    return Problem(Kind::Truncated, path + " ends inside its header");
  }
  // The page count in the header is good when its "valid for" counter matches the change
  // counter; the file must then hold every page.
  std::uint32_t pageSize = BigEndian(&header[16], 2);
  // The two-byte field cannot hold 65536, so the file format writes 1 for it.
  if (pageSize == 1) pageSize = 65536;
  const std::uint32_t pages = BigEndian(&header[28], 4);
  const bool countValid = BigEndian(&header[92], 4) == BigEndian(&header[24], 4);
  // Testing for less than 512 first also keeps a page size of 0 away from the modulo. With
  // 4096-byte pages and a valid count of 10, a file of 36864 bytes holds only 9 and is reported.
  // The product is taken in 64 bits, since 32 could overflow.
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

// The result says whether the check ran, not whether the database is sound. A sound one yields the
// single finding "ok"; error is set only when the file cannot be opened.
bool CheckDatabaseIntegrity(const std::string& path, std::vector<std::string>& findings,
                            std::string& error) {
  findings.clear();
  sqlite3* db = nullptr;
  bool ran = false;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : "out of memory";
  } else {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
      int rc;
      while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        findings.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
      // Rows can stop because of an error as well as at the end, so any other last code is added
      // to the findings.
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

}  // namespace

std::string RecoverDatabase(const std::string& path, std::string& error) {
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
  // The damaged file is opened read only; what it still holds goes into the new one as SQL:
  // the shell's ".recover" where this SQLite has it, else its ".dump", which also reads on past
  // the pages it cannot.
  for (const char* how : {".recover", ".dump"}) {
    error.clear();
    // A first attempt may have left a half-filled file, and the second one's SQL would clash with
    // the tables in it.
    std::filesystem::remove(target, ec);
    int pipeFds[2];
    // Close-on-exec keeps stray copies of the pipe out of the children. If the writer inherited
    // the write end, it would never see the end of its input.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
      error = std::string("pipe: ") + std::strerror(errno);
      return {};
    }
    // A shell without ".recover" says so on its error stream; the ".dump" after it speaks.
    const bool quiet = std::string_view(how) == ".recover";
    const int silence = quiet ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
    const pid_t reader = Spawn({"sqlite3", "-readonly", path, how}, -1, pipeFds[1], silence, error);
    if (silence >= 0) ::close(silence);
    ::close(pipeFds[1]);
    // Both children must run before either is waited for: a reader with more output than the pipe
    // holds blocks until something drains it. The parent has closed its write end by now, so the
    // writer's input ends when the reader exits.
    const pid_t writer = reader < 0 ? -1 : Spawn({"sqlite3", target}, pipeFds[0], -1, -1, error);
    ::close(pipeFds[0]);
    // Each child is waited for in a statement of its own, so a failed reader does not leave the
    // writer unreaped.
    const bool read = reader >= 0 && Succeeded(reader);
    const bool written = writer >= 0 && Succeeded(writer);
    // If the shell could not be started, ".dump" would fail the same way, so the error from Spawn
    // is returned at once.
    if (reader < 0) return {};
    if (read && written && std::filesystem::exists(target, ec)) return target;
  }
  // Both ways failed, so a partial file is removed and cannot be taken for a recovered database.
  std::filesystem::remove(target, ec);
  if (error.empty()) error = "SQLite could not recover anything from " + path;
  return {};
}

}  // namespace pa::cloud
