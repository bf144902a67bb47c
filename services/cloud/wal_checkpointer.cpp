/*
 * Runs checkpoints over a database connection of its own. Committed turns a long log into the flag
 * wanted_, and either Loop or CheckpointIfAsked clears the flag and copies. The mutex guards the
 * flags and is released before the copy, so a commit does not wait for the disk.
 */
#include "services/cloud/wal_checkpointer.h"

#include <sqlite3.h>

#include "services/cloud/database_file.h"

namespace pa::cloud {

std::unique_ptr<WalCheckpointer> WalCheckpointer::Open(const std::string& path, std::string& error,
                                                       bool ownThread) {
  sqlite3* db = OpenConnection(path, SQLITE_OPEN_READWRITE, error);
  if (!db) return nullptr;
  // The copy reaches the disk before the log may start over, as with a writer's own checkpoint.
  sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  return std::unique_ptr<WalCheckpointer>(new WalCheckpointer(db, ownThread));
}

WalCheckpointer::WalCheckpointer(sqlite3* db, bool ownThread) : db_(db) {
  if (ownThread) thread_ = std::thread([this] { Loop(); });
}

WalCheckpointer::~WalCheckpointer() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    // The thread uses db_, so it must have ended before the connection closes.
    thread_.join();
  }
  sqlite3_close(db_);
}

void WalCheckpointer::Checkpoint() {
  // The result can be ignored: if log pages remain, a later commit that finds the log still long
  // asks again.
  sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void WalCheckpointer::CheckpointIfAsked() {
  {
    std::lock_guard lock(mutex_);
    if (!wanted_) return;
    wanted_ = false;
  }
  Checkpoint();
}

void WalCheckpointer::Committed(int walPages) {
  if (walPages < kPages) return;
  {
    std::lock_guard lock(mutex_);
    wanted_ = true;
  }
  if (thread_.joinable()) wake_.notify_one();
}

void WalCheckpointer::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return wanted_ || stopping_; });
    if (stopping_) return;
    // Cleared before the copy, so a commit during it leads to another round.
    wanted_ = false;
    lock.unlock();
    Checkpoint();
    lock.lock();
  }
}

}  // namespace pa::cloud
