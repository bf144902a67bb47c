// The embedded database opened: its connection, its prepared statements, the pages read
// ahead, the log handed to the checkpointer, and what it remembers between reads.

#include "services/cloud/sqlite_store.h"

#include "services/cloud/database_file.h"
#include "services/cloud/sqlite_store_internal.h"
#include "services/cloud/wal_checkpointer.h"

namespace pa::cloud {
using sqlite_store::Code;
using sqlite_store::Fail;

SqliteStore::Cursor::~Cursor() {
  // The statement itself stays in the store's cache for the next Prepare of the same text.
  statement_->Release();
}

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string& error) {
  // Before SQLite starts up, once per process: no memory statistics, which would take a lock
  // around every allocation.
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)configured;
  sqlite3* db = OpenConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
  if (!db) return nullptr;
  std::unique_ptr<SqliteStore> store(new SqliteStore(db));
  // SQLite falls back to reading when it may not write; every save would then fail late.
  if (sqlite3_db_readonly(db, "main") == 1) {
    error = path + " can only be read";
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // FULL: a save the player saw succeed survives a power cut. The cache and the mapping keep
  // lookups among many players off the read() path.
  if (!store->Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; "
                   "PRAGMA cache_size=-32768; PRAGMA mmap_size=1073741824;",
                   error) ||
      !store->CreateTables(error)) {
    if (IsDiskFull(db)) error = DiskFullError(error);
    return nullptr;
  }
  return store;
}

SqliteStore::SqliteStore(sqlite3* db) : db_(db) {}

bool SqliteStore::diskFull() const {
  return IsDiskFull(db_);
}

SqliteStore::~SqliteStore() {
  // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
  // ones, and the connection would stay open.
  statements_.clear();
  sqlite3_close(db_);
}

bool SqliteStore::Exec(const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    error = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    return false;
  }
  return true;
}

SqliteStore::Cursor SqliteStore::Prepare(const std::string& sql) {
  // The SQL text is the key, so two live cursors of one text would share a statement, and the
  // second Prepare would reset the first. Values therefore go in as parameters, which also keeps
  // the number of cached statements small.
  auto& slot = statements_[sql];
  if (!slot) slot = std::make_unique<Statement>(db_, sql);
  if (slot->ok()) slot->Reset();
  return Cursor(slot.get());
}

void SqliteStore::WarmUp() {
  // Counting walks every page of a b-tree; SQLite names a primary key's index itself.
  for (const char* sql :
       {"SELECT count(*) FROM cloud_object NOT INDEXED",
        "SELECT count(*) FROM cloud_object INDEXED BY sqlite_autoindex_cloud_object_1",
        "SELECT count(*) FROM cloud_index INDEXED BY cloud_index_value",
        "SELECT count(*) FROM cloud_session"}) {
    // Prepared directly and finalized at once, as these run too rarely to keep. A failure is not
    // reported: it costs only the speed of the first lookups. One step is enough, because the
    // count has to walk everything before it yields its single row.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK) sqlite3_step(st);
    sqlite3_finalize(st);
  }
}

void SqliteStore::HandOffCheckpoints(WalCheckpointer& checkpointer) {
  // A log hook of our own replaces SQLite's automatic checkpoint.
  sqlite3_wal_hook(
      db_,
      [](void* to, sqlite3*, const char*, int pages) {
        // SQLite calls this after a commit, on the committing thread, with the number of pages now
        // in the log. The hook holds a bare pointer, so the checkpointer has to outlive this
        // store.
        static_cast<WalCheckpointer*>(to)->Committed(pages);
        return SQLITE_OK;
      },
      &checkpointer);
}

int SqliteStore::SynchronousMode() {
  auto st = Prepare("PRAGMA synchronous");
  return st->Step() == SQLITE_ROW ? static_cast<int>(st->Int(0)) : -1;
}

void SqliteStore::RecallIfUnchanged() {
  // The pragma's own read starts the transaction's snapshot, so what follows reads the very
  // file state it reports.
  auto version = Prepare("PRAGMA data_version");
  // data_version moves when another connection commits, but not for this connection's own writes;
  // total_changes64 counts the rows those changed. Only the pair shows that nobody has written: a
  // step from {5, 12} to {6, 12} is someone else's commit, one to {5, 13} is our own.
  FileState now{version->Step() == SQLITE_ROW ? version->Int(0) : -1, sqlite3_total_changes64(db_)};
  // Sessions are dropped on any change. The schemas are kept, because Schema() compares
  // schemaCheckedAt_ with this state and reads their version again when it differs.
  if (now != seen_ || now.dataVersion < 0) {
    sessionUsers_.clear();
    seen_ = now;
  }
  recalled_ = now.dataVersion >= 0;
}

}  // namespace pa::cloud
