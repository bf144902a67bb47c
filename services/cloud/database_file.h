#pragma once

// What stands in the way of opening the embedded database, found before SQLite writes a byte
// to it, so a damaged file is reported and never changed; and the stored format version that
// every database carries.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace pa::cloud {

// The layout of the stored data this build writes: 2 added the game's own rules (owner names,
// ranges, hit points at 0 or above) to the classes, 3 the Zonbi record's owner, the items'
// ranges and the display-name rule. Older databases are brought up to it when opened; newer
// ones are refused.
inline constexpr std::int64_t kDatabaseFormat = 3;

// How long a connection waits on another process's write lock: a writer holding it for long is
// a bug, but a burst of saves from several windows, or a client's poll, must queue rather than
// fail.
inline constexpr int kBusyTimeoutMs = 10000;

// How an error of opening or writing the database starts when the disk is full, so that the
// player is told that rather than of damage.
inline constexpr std::string_view kDiskFullError = "the disk is full";

// Whether SQLite's last failure on `db` (or the system's error number) means no room on disk.
bool IsDiskFull(sqlite3* db);
bool IsDiskFullErrno(int error);
// `detail` as the error of a full disk.
std::string DiskFullError(const std::string& detail);

// A connection to the database at `path` for the thread that opens it (`flags` as
// sqlite3_open_v2 takes them; no mutex of SQLite's own). Null with `error` set when SQLite
// refuses, leaving nothing open.
sqlite3* OpenConnection(const std::string& path, int flags, std::string& error);

struct DatabaseProblem {
  enum class Kind {
    None,
    FolderMissing,      // the data folder is not there
    FolderNotWritable,  // nothing can be created in the data folder
    NotAFile,           // the database's name is taken by something that is not a file
    NotADatabase,       // the file is not an SQLite database
    Truncated,          // the file ends before its last page
    ReadOnly,           // the file cannot be written
    SharedMemory,       // a left-over "-shm" or "-wal" file cannot be used
    EmptyWithAccount,   // an empty file where this device's account lived
    Newer,              // made by a newer build of the game
    DiskFull,           // the disk has no room for the database or its companions
    Other,              // SQLite refused it for another reason
  };
  Kind kind = Kind::None;
  std::string detail;  // for the log and the operator, in SQLite's or the system's words

  explicit operator bool() const { return kind != Kind::None; }
};

// Checks the folder, the file and its companions at `path` without changing any of them, and
// reads the stored format when the file is a database. A missing or empty file is fine: it
// becomes a new database.
DatabaseProblem CheckDatabaseFile(const std::string& path);

// For operators: SQLite's integrity check of the database at `path`, read only. `findings`
// gets what it reports ("ok" alone when the file is sound). False when it could not run.
// Leaves no "-wal" or "-shm" file beside `path` that was not there before.
bool CheckDatabaseIntegrity(const std::string& path, std::vector<std::string>& findings,
                            std::string& error);

struct RecoveredDatabase {
  struct Rows {
    std::string what;  // "accounts", or a class of objects
    std::int64_t count = 0;
  };
  std::string path;        // the new file; empty when nothing could be recovered
  std::vector<Rows> rows;  // accounts first, then each class by name
  std::int64_t total = 0;

  explicit operator bool() const { return !path.empty(); }
};

// For operators: SQLite's own recovery (the sqlite3 shell's ".recover", else its ".dump",
// which reads on past the pages it cannot) of every row that can be read from `path`, into a
// new file beside it. `path` is only read, and no "-wal" or "-shm" file is left beside it that
// was not there before. The new file is opened and its rows counted; when it holds none, it
// is removed and `error` says why.
RecoveredDatabase RecoverDatabase(const std::string& path, std::string& error);

}  // namespace pa::cloud
