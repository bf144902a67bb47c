#pragma once

// Copies the embedded database's write-ahead log back into the file on a thread of its own,
// so the save that happens to fill the log does not pay for the copy and its disk flush.
// Passive: it never waits for or blocks a writer, and readers keep their snapshots. Without a
// thread of its own (a build without threads) the copy waits for CheckpointIfAsked.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace pa::cloud {

class WalCheckpointer {
 public:
  // Log pages after which a checkpoint is asked for (SQLite's own default).
  static constexpr int kPages = 1000;

  // Null with `error` set when the database cannot be opened.
  static std::unique_ptr<WalCheckpointer> Open(const std::string& path, std::string& error,
                                               bool ownThread = true);
  ~WalCheckpointer();
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  // Called by the writer after a commit, with the log's length in pages; cheap.
  void Committed(int walPages);
  // Without a thread of its own: copies the log now if a commit asked for it since.
  void CheckpointIfAsked();

 private:
  WalCheckpointer(sqlite3* db, bool ownThread);
  void Loop();
  void Checkpoint();

  sqlite3* db_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool wanted_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace pa::cloud
