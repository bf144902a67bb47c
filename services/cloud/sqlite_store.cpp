/*
 * Keeps users, sessions, classes and objects in one SQLite database and applies the class rules to
 * reads and writes. Find and Get work in one read transaction, where RecallIfUnchanged decides
 * what remembered from earlier still holds, Resolve turns the session token into a user id and the
 * class permission is checked. Saves go through SaveBatch: one write transaction with a savepoint
 * for each save. Prepare keeps statements by their SQL text and lends them out as Cursors. The
 * connection has no locking of its own, so a store serves one thread at a time.
 */
#include "services/cloud/sqlite_store.h"

#include <sqlite3.h>

#include "services/cloud/cloud_checks.h"
#include "services/cloud/crypto.h"
#include "services/cloud/database_file.h"
#include "services/cloud/save_rules.h"
#include "services/cloud/wal_checkpointer.h"

namespace pa::cloud {
namespace {

using Code = CloudError::Code;

CloudError Fail(Code code, std::string message) {
  return CloudError::Make(code, std::move(message));
}

// Objects that every process may wait on: a writer holding the lock for long is a bug, but a
// burst of saves from several windows must queue rather than fail.
constexpr int kBusyTimeoutMs = 10000;

// Every opening runs this whole text, so each statement must leave existing tables and rows alone.
// cloud_index repeats the indexed keys out of the JSON in cloud_object, one row for each object
// and key, so that queries can walk a sorted index. A new file starts at format 1 and passes
// through Migrate like an old one.
constexpr const char* kTables = R"sql(
CREATE TABLE IF NOT EXISTS cloud_meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS cloud_class(name TEXT PRIMARY KEY, schema TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS cloud_user(
  id TEXT PRIMARY KEY,
  username TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  created INTEGER NOT NULL,
  updated INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS cloud_session(
  token_digest TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES cloud_user(id) ON DELETE CASCADE,
  created INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS cloud_session_user ON cloud_session(user_id);
CREATE TABLE IF NOT EXISTS cloud_object(
  id TEXT PRIMARY KEY,
  class TEXT NOT NULL REFERENCES cloud_class(name),
  data TEXT NOT NULL,
  acl TEXT,
  public_read INTEGER NOT NULL,
  readers TEXT NOT NULL,
  created INTEGER NOT NULL,
  updated INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS cloud_object_class ON cloud_object(class);
CREATE TABLE IF NOT EXISTS cloud_index(
  object_id TEXT NOT NULL REFERENCES cloud_object(id) ON DELETE CASCADE,
  key TEXT NOT NULL,
  class TEXT NOT NULL,
  val,
  PRIMARY KEY(object_id, key)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS cloud_index_value ON cloud_index(class, key, val, object_id);
CREATE TABLE IF NOT EXISTS cloud_write(id TEXT PRIMARY KEY, at INTEGER NOT NULL) WITHOUT ROWID;
INSERT OR IGNORE INTO cloud_meta(key, value) VALUES('format', 1), ('schema', 0);
)sql";

// Readers of an object as ",id,id," so one parameterised instr() tests membership.
std::string ReaderList(const std::optional<CloudAcl>& acl) {
  // Readers a and b with writer c give ",a,b,c,". The commas on both sides make a search match
  // whole ids only: ",12," is not found in ",123,". Writers are listed because they may read too,
  // and an id in both lists simply appears twice.
  std::string out = ",";
  if (!acl) return out;
  for (const auto& id : acl->readers)
    out += id + ",";
  for (const auto& id : acl->writers)
    out += id + ",";
  return out;
}

bool IsNumber(const CloudValue& v) {
  return std::holds_alternative<std::int64_t>(v) || std::holds_alternative<double>(v);
}

}  // namespace

// A prepared statement, reset on each use.
class SqliteStore::Statement {
 public:
  // A failed prepare leaves stmt_ null and keeps the message. sqlite3_step answers a null
  // statement with SQLITE_MISUSE, so callers that test Step() for a row or for completion still
  // end on their failure path.
  Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &stmt_, nullptr) != SQLITE_OK) {
      error_ = sqlite3_errmsg(db);
      stmt_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  // Ends the statement's read, so no snapshot outlives its use (a held snapshot makes the
  // next write of this connection fail once another process has written).
  void Release() {
    if (stmt_) sqlite3_reset(stmt_);
  }
  bool ok() const { return stmt_ != nullptr; }
  const std::string& error() const { return error_; }
  // sqlite3_reset keeps the bound values, so they are cleared separately; otherwise a value of the
  // last use would fill a parameter left unbound. SQLite numbers parameters from 1.
  Statement& Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    next_ = 1;
    return *this;
  }
  Statement& Bind(const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as "$." + key may be bound.
    // Each Bind fills the next parameter, which means the calls have to follow the order of the
    // question marks in the SQL.
    sqlite3_bind_text(stmt_, next_++, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(std::int64_t value) {
    sqlite3_bind_int64(stmt_, next_++, value);
    return *this;
  }
  Statement& Bind(const CloudValue& value) {
    if (auto* s = std::get_if<std::string>(&value)) return Bind(*s);
    if (auto* i = std::get_if<std::int64_t>(&value)) return Bind(*i);
    // SQLite has no boolean type, so true is bound as 1 and false as 0.
    if (auto* b = std::get_if<bool>(&value)) return Bind(std::int64_t{*b ? 1 : 0});
    if (auto* d = std::get_if<double>(&value)) {
      sqlite3_bind_double(stmt_, next_++, *d);
      return *this;
    }
    sqlite3_bind_null(stmt_, next_++);
    return *this;
  }
  // Has to turn kinds into SQLite values as Bind(const CloudValue&) does: index values are written
  // through here and compared with conditions bound there. Null, objects and arrays become NULL.
  Statement& BindJson(const Json& value) {
    if (value.is_string()) return Bind(value.get<std::string>());
    if (value.is_boolean()) return Bind(std::int64_t{value.get<bool>() ? 1 : 0});
    if (value.is_number_integer()) return Bind(value.get<std::int64_t>());
    if (value.is_number()) {
      sqlite3_bind_double(stmt_, next_++, value.get<double>());
      return *this;
    }
    sqlite3_bind_null(stmt_, next_++);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return sqlite3_step(stmt_); }
  std::string Text(int col) {
    // The text is asked for before its length, because this call may convert the column and the
    // length must be that of the converted form. NULL comes back as an empty string, which is how
    // a missing access control reads.
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, sqlite3_column_bytes(stmt_, col)) : std::string();
  }
  std::int64_t Int(int col) { return sqlite3_column_int64(stmt_, col); }
  bool IsNull(int col) { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  std::string error_;
  int next_ = 1;
};

SqliteStore::Cursor::~Cursor() {
  // The statement itself stays in the store's cache for the next Prepare of the same text.
  statement_->Release();
}

// Rolls back unless committed, so every early return leaves the database as it was. Its
// statements are prepared once, like every other.
class SqliteStore::Transaction {
 public:
  Transaction(SqliteStore& store, bool write) : store_(store) {
    // IMMEDIATE takes the write lock at the start, waiting up to the busy timeout. What a write
    // checks first then cannot be changed by another process before the commit, and the
    // transaction does not fail halfway for having read an older snapshot.
    ok_ = Run(write ? "BEGIN IMMEDIATE" : "BEGIN");
  }
  ~Transaction() {
    // After a full disk or an I/O error SQLite may have rolled back by itself; autocommit is then
    // on again and a ROLLBACK would only fail.
    if (ok_ && !committed_ && !sqlite3_get_autocommit(store_.db_)) Run("ROLLBACK");
    // What was recalled was checked against this transaction's snapshot and must not be relied on
    // after it.
    store_.recalled_ = false;
  }
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  bool Commit() {
    committed_ = Run("COMMIT");
    return committed_;
  }

 private:
  bool Run(const char* sql) {
    auto st = store_.Prepare(sql);
    if (st->ok() && st->Step() == SQLITE_DONE) return true;
    error_ = sqlite3_errmsg(store_.db_);
    return false;
  }

  SqliteStore& store_;
  bool ok_ = false;
  bool committed_ = false;
  std::string error_;
};

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string& error) {
  // Before SQLite starts up, once per process: no memory statistics, which would take a lock
  // around every allocation.
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)configured;
  sqlite3* db = nullptr;
  // NOMUTEX leaves out SQLite's lock on the connection. Two threads must not use one store at
  // once, which is why the backend opens a writer and a reader.
  int rc = sqlite3_open_v2(
      path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still hand back a handle; it holds the message and has to be closed.
    // Closing a null handle does nothing.
    error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
  }
  // The store owns the connection from here on, so the early returns below close it.
  std::unique_ptr<SqliteStore> store(new SqliteStore(db));
  // SQLite falls back to reading when it may not write; every save would then fail late.
  if (sqlite3_db_readonly(db, "main") == 1) {
    error = path + " can only be read";
    return nullptr;
  }
  // Set before the first statement, since switching to WAL and creating the tables may have to
  // wait for another process.
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // FULL: a save the player saw succeed survives a power cut. The cache and the mapping keep
  // lookups among many players off the read() path.
  if (!store->Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; "
                   "PRAGMA cache_size=-32768; PRAGMA mmap_size=1073741824;",
                   error) ||
      !store->CreateTables(error)) {
    return nullptr;
  }
  return store;
}

SqliteStore::SqliteStore(sqlite3* db) : db_(db) {}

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

bool SqliteStore::CreateTables(std::string& error) {
  // Tables and migration commit together, so a failure in Migrate also takes back the tables
  // created just before it.
  Transaction tx(*this, true);
  if (!tx.ok()) {
    error = tx.error();
    return false;
  }
  if (!Exec(kTables, error) || !Migrate(error)) return false;
  if (!tx.Commit()) {
    error = tx.error();
    return false;
  }
  return true;
}

// Brings a database of an older format up to this build's, inside the opening transaction so
// that of several processes only the first migrates; refuses one of a newer format.
bool SqliteStore::Migrate(std::string& error) {
  auto read = Prepare("SELECT value FROM cloud_meta WHERE key = 'format'");
  const std::int64_t format = read->Step() == SQLITE_ROW ? read->Int(0) : 1;
  if (format > kDatabaseFormat) {
    error = "the database was made by a newer version of the game (format " +
            std::to_string(format) + "; this build reads up to " + std::to_string(kDatabaseFormat) +
            ")";
    return false;
  }
  // Reached by every opening after the first, so the usual start changes nothing.
  if (format == kDatabaseFormat) return true;
  // 1 to 2: the game's classes take on its rules (owner names, ranges, floors, own pointers).
  for (const auto& game : GameClasses()) {
    auto st = Prepare("SELECT schema FROM cloud_class WHERE name = ?");
    st->Bind(game.name);
    // A class the database does not have, or whose stored schema cannot be read, is left alone. Of
    // the others only the four rule members below are replaced; permissions, fields and indexed
    // keys stay as stored.
    if (st->Step() != SQLITE_ROW) continue;
    auto stored = ClassSchema::FromJson(Json::parse(st->Text(0), nullptr, false));
    if (!stored) continue;
    stored->ownerNameKey = game.ownerNameKey;
    stored->ranges = game.ranges;
    stored->floorZero = game.floorZero;
    stored->ownPointers = game.ownPointers;
    auto write = Prepare("UPDATE cloud_class SET schema = ? WHERE name = ?");
    write->Bind(stored->ToJson().dump()).Bind(game.name);
    if (write->Step() != SQLITE_DONE) {
      error = sqlite3_errmsg(db_);
      return false;
    }
  }
  // One statement changes both rows: 'format' takes the bound number and 'schema' goes up by one.
  // The second makes connections that already hold the schemas load them again in ReloadSchema.
  auto bump = Prepare(
      "UPDATE cloud_meta SET value = CASE key WHEN 'format' THEN ? ELSE value + 1 END "
      "WHERE key IN ('format', 'schema')");
  bump->Bind(kDatabaseFormat);
  if (bump->Step() != SQLITE_DONE) {
    error = sqlite3_errmsg(db_);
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

CloudError SqliteStore::Resolve(const Caller& caller, std::string& userId) {
  userId.clear();
  // An anonymous caller is no error: the user id stays empty and the permissions decide. An
  // operator's id is empty too, so callers have to look at `master` separately.
  if (caller.master || caller.sessionToken.empty()) return CloudError::Ok();
  // Only Find and Get recall. Saves and deletes look the session up each time, inside their write
  // transaction.
  if (recalled_) {
    auto it = sessionUsers_.find(caller.sessionToken);
    if (it != sessionUsers_.end()) {
      userId = it->second;
      return CloudError::Ok();
    }
  }
  auto st = Prepare("SELECT user_id FROM cloud_session WHERE token_digest = ?");
  // The table holds digests, not tokens, so the token is digested here just as it was when SignUp
  // or LogIn stored the session.
  st->Bind(TokenDigest(caller.sessionToken));
  if (st->Step() != SQLITE_ROW) {
    return Fail(Code::NotSignedIn, "the session has ended; log in again");
  }
  userId = st->Text(0);
  if (recalled_) sessionUsers_[caller.sessionToken] = userId;
  return CloudError::Ok();
}

const ClassSchema* SqliteStore::Schema(const std::string& className) {
  // Inside a recalled transaction with an unchanged file this needs no query at all. The pointer
  // returned leads into schemas_ and lasts until a reload finds a new version.
  if (!recalled_ || schemaCheckedAt_ != seen_) ReloadSchema();
  auto it = schemas_.find(className);
  return it == schemas_.end() ? nullptr : &it->second;
}

void SqliteStore::ReloadSchema() {
  if (recalled_) schemaCheckedAt_ = seen_;
  auto version = Prepare("SELECT value FROM cloud_meta WHERE key = 'schema'");
  std::int64_t current = version->Step() == SQLITE_ROW ? version->Int(0) : 0;
  // Usually only this one number is read; the classes are parsed again when it has moved. A schema
  // that cannot be read is left out, and its class then counts as unknown.
  if (current != schemaVersion_) {
    schemas_.clear();
    auto all = Prepare("SELECT schema FROM cloud_class");
    while (all->Step() == SQLITE_ROW) {
      auto json = Json::parse(all->Text(0), nullptr, false);
      if (auto schema = ClassSchema::FromJson(json)) schemas_[schema->name] = std::move(*schema);
    }
    schemaVersion_ = current;
  }
}

bool SqliteStore::HasClass(const std::string& className) {
  return Schema(className) != nullptr;
}

CloudError SqliteStore::InsertUser(const std::string& userName, const std::string& passwordHash,
                                   std::string& userId) {
  auto now = NowMs();
  // A constraint failure can mean a taken name or a random id already in use. The second query
  // tells them apart: a taken name is final, while a clash of ids draws a new id, up to three
  // attempts in all.
  for (int attempt = 0; attempt < 3; ++attempt) {
    userId = RandomObjectId();
    auto st = Prepare(
        "INSERT INTO cloud_user(id, username, password_hash, created, updated) "
        "VALUES(?, ?, ?, ?, ?)");
    st->Bind(userId).Bind(userName).Bind(passwordHash).Bind(now).Bind(now);
    int rc = st->Step();
    if (rc == SQLITE_DONE) return CloudError::Ok();
    if (rc != SQLITE_CONSTRAINT) return Fail(Code::Server, sqlite3_errmsg(db_));
    auto taken = Prepare("SELECT 1 FROM cloud_user WHERE username = ?");
    taken->Bind(userName);
    if (taken->Step() == SQLITE_ROW) {
      return Fail(Code::UsernameTaken, "Account already exists for this username.");
    }
  }
  return Fail(Code::Server, "could not make a user id");
}

CloudError SqliteStore::SignUp(const std::string& userName, const std::string& password,
                               Session& out) {
  if (auto e = CheckCredentials(userName, password)) return e;
  // The slow hash runs outside the write lock, so other processes keep saving meanwhile.
  auto hash = HashPassword(password);
  if (!hash) return Fail(Code::Server, "not enough memory to hash the password");
  Transaction tx(*this, true);
  if (!tx.ok()) return Fail(Code::Server, tx.error());
  std::string userId;
  // Returning early rolls back, so no account is left behind without the session that should come
  // with it.
  if (auto e = InsertUser(userName, *hash, userId)) return e;
  std::string token = RandomToken();
  auto st = Prepare("INSERT INTO cloud_session(token_digest, user_id, created) VALUES(?, ?, ?)");
  st->Bind(TokenDigest(token)).Bind(userId).Bind(NowMs());
  if (st->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  if (!tx.Commit()) return Fail(Code::Server, tx.error());
  // Filled in after the commit, so a failed sign-up hands out no token.
  out = {token, {userId, userName}};
  return CloudError::Ok();
}

CloudError SqliteStore::LogIn(const std::string& userName, const std::string& password,
                              Session& out) {
  if (auto e = CheckCredentials(userName, password)) return e;
  std::string userId, hash;
  {
    // The scope ends this read before the password is checked, so no snapshot is held meanwhile
    // and the insert below starts from the current state of the file.
    auto st = Prepare("SELECT id, password_hash FROM cloud_user WHERE username = ?");
    st->Bind(userName);
    if (st->Step() == SQLITE_ROW) {
      userId = st->Text(0);
      hash = st->Text(1);
    }
  }
  // An unknown name and a wrong password end in the same code and message, so the answer does not
  // say which of the two was wrong.
  if (userId.empty()) {
    VerifyNothing(password);
    return Fail(Code::InvalidLogin, "Invalid username/password.");
  }
  if (!VerifyPassword(hash, password)) {
    return Fail(Code::InvalidLogin, "Invalid username/password.");
  }
  std::string token = RandomToken();
  // No explicit transaction is needed: a single insert commits by itself.
  auto st = Prepare("INSERT INTO cloud_session(token_digest, user_id, created) VALUES(?, ?, ?)");
  st->Bind(TokenDigest(token)).Bind(userId).Bind(NowMs());
  if (st->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  out = {token, {userId, userName}};
  return CloudError::Ok();
}

CloudError SqliteStore::LogOut(const std::string& sessionToken) {
  if (sessionToken.empty()) return Fail(Code::NotSignedIn, "nobody is logged in");
  auto st = Prepare("DELETE FROM cloud_session WHERE token_digest = ?");
  st->Bind(TokenDigest(sessionToken));
  if (st->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  // No row deleted means there was no such session any more; the backend still signs the player
  // out locally.
  if (sqlite3_changes(db_) == 0) return Fail(Code::NotSignedIn, "the session had already ended");
  return CloudError::Ok();
}

CloudError SqliteStore::BuildFind(const CloudQuery& query, const std::string& userId,
                                  std::string& sql, std::vector<CloudValue>& binds,
                                  const ClassSchema*& schema) {
  if (auto e = CheckQuery(query)) return e;
  schema = Schema(query.className());
  if (!schema) {
    return Fail(Code::NotFound, "no class \"" + query.className() + "\"");
  }
  auto indexed = [&](const std::string& key) {
    for (const auto& k : schema->indexedKeys) {
      if (k == key) return true;
    }
    return false;
  };
  // The first indexed key of the order or of a condition drives the query, so SQLite walks
  // that index (in order, stopping at the limit) instead of the whole class.
  std::string from, where = " WHERE o.class = ?";
  // Two lists, because keys joined later put their parameter into the FROM part, ahead of those in
  // WHERE, although both are found in the same pass.
  std::vector<CloudValue> fromBinds, whereBinds;
  whereBinds.emplace_back(std::in_place_type<std::string>, query.className());
  int joins = 0;
  auto join = [&](const std::string& key) {
    std::string alias = "i" + std::to_string(joins++);
    // The first key makes its index the outer loop: SQLite does not reorder a CROSS JOIN, so the
    // left table stays in front. Later keys are looked up for each object through the primary key
    // of cloud_index.
    if (from.empty()) {
      from = " FROM cloud_index " + alias + " CROSS JOIN cloud_object o ON o.id = " + alias +
             ".object_id";
      where += " AND " + alias + ".class = ? AND " + alias + ".key = ?";
      whereBinds.emplace_back(std::in_place_type<std::string>, query.className());
      whereBinds.emplace_back(std::in_place_type<std::string>, key);
    } else {
      from += " JOIN cloud_index " + alias + " ON " + alias + ".object_id = o.id AND " + alias +
              ".key = ?";
      fromBinds.emplace_back(std::in_place_type<std::string>, key);
    }
    return alias;
  };
  std::string order;
  // Joined before the conditions, so an indexed order key gets the outer loop. With class and key
  // fixed, cloud_index_value is already sorted by val and object_id, just as this ORDER BY asks,
  // and no separate sort is needed.
  if (const auto& key = query.orderDescending()) {
    if (indexed(*key)) {
      std::string a = join(*key);
      order = " ORDER BY " + a + ".val DESC, " + a + ".object_id DESC";
    } else {
      order = " ORDER BY json_extract(o.data, ?) DESC, o.id DESC";
    }
  }
  for (const auto& c : query.conditions()) {
    std::string column;
    if (indexed(c.key)) {
      column = join(c.key) + ".val";
    } else {
      column = "json_extract(o.data, ?)";
      // An unindexed condition has three parameters, and they are added in the order of the text:
      // the path for json_extract, the value, then the path again for json_type.
      whereBinds.emplace_back(std::in_place_type<std::string>, "$." + c.key);
    }
    // SQLite orders every number below every text; keep comparisons within one kind.
    std::string kind = IsNumber(c.value)                       ? "('integer','real')"
                       : std::holds_alternative<bool>(c.value) ? "('integer')"
                                                               : "('text')";
    where += " AND " + column + (c.op == CloudQuery::Op::EqualTo ? " = ?" : " > ?");
    whereBinds.push_back(c.value);
    // The two branches name a boolean differently: json_type reports 'true' or 'false', whereas
    // the index holds 1 or 0, for which typeof reports 'integer'.
    if (column.starts_with("json_extract")) {
      where += " AND json_type(o.data, ?) IN " +
               std::string(IsNumber(c.value)                       ? "('integer','real')"
                           : std::holds_alternative<bool>(c.value) ? "('true','false')"
                                                                   : "('text')");
      whereBinds.emplace_back(std::in_place_type<std::string>, "$." + c.key);
    } else {
      where += " AND typeof(" + column + ") IN " + kind;
    }
  }
  if (from.empty()) from = " FROM cloud_object o";
  // An anonymous caller sees only what is publicly readable. The id is wrapped in commas to match
  // whole entries of the list ReaderList writes.
  if (!userId.empty()) {
    where += " AND (o.public_read = 1 OR instr(o.readers, ?) > 0)";
    whereBinds.emplace_back(std::in_place_type<std::string>, "," + userId + ",");
  } else {
    where += " AND o.public_read = 1";
  }
  sql = "SELECT o.id, o.data, o.acl, o.created, o.updated" + from + where + order + " LIMIT ?";
  // SQLite numbers parameters from left to right, so the final order is the FROM part, WHERE, the
  // path of an unindexed ORDER BY and last the limit. A new clause must add its values at the
  // matching place.
  binds = std::move(fromBinds);
  for (auto& b : whereBinds)
    binds.push_back(std::move(b));
  if (const auto& key = query.orderDescending(); key && !indexed(*key)) {
    binds.emplace_back(std::in_place_type<std::string>, "$." + *key);
  }
  binds.emplace_back(std::in_place_type<std::int64_t>,
                     query.limit().value_or(CloudQuery::kDefaultLimit));
  return CloudError::Ok();
}

CloudError SqliteStore::Find(const Caller& caller, const CloudQuery& query,
                             std::vector<StoredRow>& rows) {
  rows.clear();
  // One snapshot covers the session, the schema and the rows, so a class changed by another
  // process midway cannot mix old permissions with new data.
  Transaction tx(*this, false);
  RecallIfUnchanged();
  std::string userId;
  if (auto e = Resolve(caller, userId)) return e;
  std::string sql;
  std::vector<CloudValue> binds;
  const ClassSchema* schema = nullptr;
  if (auto e = BuildFind(query, userId, sql, binds, schema)) return e;
  if (!caller.master && !PermissionAllows(schema->permissions, "find", userId)) {
    return Fail(Code::AccessDenied,
                "Permission denied for action find on class " + query.className() + ".");
  }
  if (caller.master) {
    // Operators see every object, whatever its access control.
    auto pos = sql.find(" AND o.public_read = 1");
    if (pos != std::string::npos) sql.erase(pos, std::string(" AND o.public_read = 1").size());
  }
  auto st = Prepare(sql);
  if (!st->ok()) return Fail(Code::Server, st->error());
  for (const auto& b : binds)
    st->Bind(b);
  int rc;
  while ((rc = st->Step()) == SQLITE_ROW) {
    rows.push_back({st->Text(0), st->Text(1), st->Text(2), st->Int(3), st->Int(4)});
  }
  if (rc != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  return CloudError::Ok();
}

std::string SqliteStore::ExplainQuery(const CloudQuery& query) {
  std::string sql;
  std::vector<CloudValue> binds;
  const ClassSchema* schema = nullptr;
  // The plan is that of an anonymous caller's query, since the user id passed is empty.
  if (BuildFind(query, "", sql, binds, schema)) return "error";
  auto st = Prepare("EXPLAIN QUERY PLAN " + sql);
  if (!st->ok()) return st->error();
  for (const auto& b : binds)
    st->Bind(b);
  std::string plan;
  // Column 3 of EXPLAIN QUERY PLAN holds the readable description; the columns before it are
  // numbers.
  while (st->Step() == SQLITE_ROW)
    plan += st->Text(3) + "\n";
  return plan;
}

CloudError SqliteStore::Get(const Caller& caller, const std::string& className,
                            const std::string& objectId, StoredRow& row) {
  if (auto e = CheckClassName(className)) return e;
  Transaction tx(*this, false);
  RecallIfUnchanged();
  std::string userId;
  if (auto e = Resolve(caller, userId)) return e;
  const ClassSchema* schema = Schema(className);
  if (!schema) return Fail(Code::NotFound, "no class \"" + className + "\"");
  if (!caller.master && !PermissionAllows(schema->permissions, "get", userId)) {
    return Fail(Code::AccessDenied, "Permission denied for action get on class " + className + ".");
  }
  auto st = Prepare(
      "SELECT data, acl, created, updated, public_read, readers FROM cloud_object "
      "WHERE id = ? AND class = ?");
  st->Bind(objectId).Bind(className);
  if (st->Step() != SQLITE_ROW) return Fail(Code::NotFound, "Object not found.");
  // The same test as the one BuildFind writes in SQL, so an object that cannot be found by a query
  // cannot be fetched by its id either.
  bool readable = caller.master || st->Int(4) == 1 ||
                  (!userId.empty() && st->Text(5).find("," + userId + ",") != std::string::npos);
  // An unreadable object answers as a missing one, so its existence does not leak.
  if (!readable) return Fail(Code::NotFound, "Object not found.");
  row = {objectId, st->Text(0), st->Text(1), st->Int(2), st->Int(3)};
  return CloudError::Ok();
}

void SqliteStore::WriteIndex(const ClassSchema& schema, const std::string& objectId,
                             const Json& data) {
  for (const auto& key : schema.indexedKeys) {
    auto it = data.find(key);
    // For an indexed key a query looks at cloud_index and not at the JSON, so the row has to go
    // when the key is cleared; otherwise the old value would still match.
    if (it == data.end() || it->is_null()) {
      auto del = Prepare("DELETE FROM cloud_index WHERE object_id = ? AND key = ?");
      del->Bind(objectId).Bind(key);
      del->Step();
      continue;
    }
    auto st = Prepare(
        "INSERT INTO cloud_index(object_id, key, class, val) VALUES(?, ?, ?, ?) "
        "ON CONFLICT(object_id, key) DO UPDATE SET val = excluded.val");
    st->Bind(objectId).Bind(key).Bind(schema.name).BindJson(*it);
    st->Step();
  }
}

CloudError SqliteStore::LookUpOwnership(const ClassSchema& schema, const SaveEntry& entry,
                                        const std::string& userId, OwnershipFacts& facts) {
  {
    auto st = Prepare("SELECT username FROM cloud_user WHERE id = ?");
    st->Bind(userId);
    // An anonymous caller has no row here; the name stays empty, and CheckOwnership accepts no
    // owner name then.
    if (st->Step() == SQLITE_ROW) facts.userName = st->Text(0);
  }
  // Asked for creates only, because it has to look into the JSON of the class's objects until one
  // matches.
  if (!schema.ownerNameKey.empty() && entry.objectId.empty() && !facts.userName.empty()) {
    auto st =
        Prepare("SELECT 1 FROM cloud_object WHERE class = ? AND json_extract(data, ?) = ? LIMIT 1");
    st->Bind(schema.name).Bind("$." + schema.ownerNameKey).Bind(facts.userName);
    facts.ownsOne = st->Step() == SQLITE_ROW;
  }
  for (const auto& key : schema.ownPointers) {
    auto it = entry.set.find(key);
    // A pointer that is cleared or not part of this save leads to nobody's object.
    if (it == entry.set.end() || it->is_null()) continue;
    auto st = Prepare("SELECT acl FROM cloud_object WHERE id = ? AND class = ?");
    st->Bind(it->value("objectId", "")).Bind(it->value("className", ""));
    bool writable = false;
    if (st->Step() == SQLITE_ROW) {
      const std::string aclText = st->Text(0);
      const auto acl = DecodeAcl(Json::parse(aclText, nullptr, false));
      // An object without access control may be pointed at by anyone, while one whose access
      // control does not decode counts as foreign. `writable` also stays false when the pointer
      // leads to no object of that class.
      writable = aclText.empty() || (acl && acl->CanWrite(userId));
    }
    if (!writable) facts.foreignPointers.push_back(key);
  }
  return CloudError::Ok();
}

CloudError SqliteStore::LoadStored(const SaveEntry& entry, StoredObject& stored) {
  auto st = Prepare("SELECT data, acl, created FROM cloud_object WHERE id = ? AND class = ?");
  st->Bind(entry.objectId).Bind(entry.className);
  // The class must match too: an id that belongs to an object of another class is not found.
  if (st->Step() != SQLITE_ROW) return Fail(Code::NotFound, "Object not found.");
  stored.data = Json::parse(st->Text(0), nullptr, false);
  // Parsing without exceptions gives a discarded value for broken text. Stopping here keeps the
  // save from merging into it and overwriting the row.
  if (!stored.data.is_object()) return Fail(Code::Server, "stored object is damaged");
  std::string aclText = st->Text(1);
  if (!aclText.empty()) stored.acl = DecodeAcl(Json::parse(aclText, nullptr, false));
  stored.createdMs = st->Int(2);
  return CloudError::Ok();
}

CloudError SqliteStore::WriteObject(const ClassSchema& schema, SaveEntry& entry,
                                    const StoredObject& stored, SaveResult& result) {
  // Noted first, because the entry gets its id two lines down and no longer looks new after that.
  bool isNew = entry.objectId.empty();
  std::int64_t now = NowMs();
  if (isNew) entry.objectId = RandomObjectId();
  // Both texts take data, acl, public_read, readers, updated and id in the same order, so the
  // binds below are shared; the insert only adds class and created at the end.
  auto st = isNew ? Prepare(
                        "INSERT INTO cloud_object(data, acl, public_read, readers, updated, id, "
                        "class, created) VALUES(?, ?, ?, ?, ?, ?, ?, ?)")
                  : Prepare(
                        "UPDATE cloud_object SET data = ?, acl = ?, public_read = ?, readers = ?, "
                        "updated = ? WHERE id = ?");
  st->Bind(stored.data.dump());
  if (stored.acl) {
    st->Bind(EncodeAcl(*stored.acl).dump());
  } else {
    st->Bind(CloudValue{});
  }
  // public_read and readers repeat the access control as columns, so that queries can filter
  // without parsing it. An object without one is readable by everybody.
  st->Bind(std::int64_t{!stored.acl || stored.acl->publicRead})
      .Bind(ReaderList(stored.acl))
      .Bind(now)
      .Bind(entry.objectId);
  if (isNew) st->Bind(entry.className).Bind(now);
  if (st->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  WriteIndex(schema, entry.objectId, stored.data);
  result.objectId = entry.objectId;
  result.createdMs = isNew ? now : stored.createdMs;
  result.updatedMs = now;
  return CloudError::Ok();
}

// The rules decide, the fields merge, then the object and its index rows are written.
CloudError SqliteStore::SaveOne(const std::string& userId, bool master, SaveEntry& entry,
                                const std::vector<SaveResult>& done, SaveResult& result) {
  const ClassSchema* schema = Schema(entry.className);
  if (!schema) {
    return Fail(Code::NotFound,
                "no class \"" + entry.className + "\"; clients may not create classes");
  }
  // Entries come children first, so a pointer to entry 0 finds its id in done[0]. This has to
  // precede the rules, which look at the finished pointer; the ownership lookup then finds the
  // child as well, already written in this transaction.
  ResolvePending(entry.set, done);
  SaveCaller caller{userId, master};
  if (auto e = CheckSaveAllowed(caller, *schema, entry)) return e;
  StoredObject stored;
  if (!entry.objectId.empty()) {
    if (auto e = LoadStored(entry, stored)) return e;
  }
  if (auto e = CheckSaveRules(caller, *schema, stored, entry)) return e;
  // Operators skip the lookups, since CheckOwnership would let them pass anyway; so do classes
  // without either rule.
  if (!master && (!schema->ownerNameKey.empty() || !schema->ownPointers.empty())) {
    OwnershipFacts facts;
    if (auto e = LookUpOwnership(*schema, entry, userId, facts)) return e;
    if (auto e = CheckOwnership(caller, *schema, entry, facts)) return e;
  }
  if (auto e = ApplySave(entry, stored, result)) return e;
  return WriteObject(*schema, entry, stored, result);
}

CloudError SqliteStore::NoteWrite(const std::string& writeId, bool& repeated) {
  auto seen = Prepare("SELECT 1 FROM cloud_write WHERE id = ?");
  seen->Bind(writeId);
  repeated = seen->Step() == SQLITE_ROW;
  if (repeated) return CloudError::Ok();
  // Written within the save's own savepoint: if the save fails later, the note is rolled back with
  // it, and a retry under the same id is carried out and not taken for a repeat.
  auto note = Prepare("INSERT INTO cloud_write(id, at) VALUES(?, ?)");
  note->Bind(writeId).Bind(NowMs());
  if (note->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  // Kept a day: long past any answer that could still be on its way.
  auto prune = Prepare("DELETE FROM cloud_write WHERE at < ?");
  prune->Bind(NowMs() - std::int64_t{24} * 3600 * 1000);
  if (prune->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  return CloudError::Ok();
}

CloudError SqliteStore::AnswerRepeatedWrite(SaveRequest& save) {
  // Nothing is applied again. If hp was 100000 and the first attempt took off 250, the repeat
  // reports 99750, or whatever is stored by now if others have written since. The same holds for
  // the times.
  for (const auto& entry : save.entries) {
    auto st = Prepare("SELECT data, created, updated FROM cloud_object WHERE id = ? AND class = ?");
    st->Bind(entry.objectId).Bind(entry.className);
    if (st->Step() != SQLITE_ROW) return Fail(Code::NotFound, "Object not found.");
    Json data = Json::parse(st->Text(0), nullptr, false);
    SaveResult result{entry.objectId, st->Int(1), st->Int(2), {}};
    for (const auto& [key, amount] : entry.increments) {
      if (data.is_object() && data.contains(key) && data[key].is_number_integer())
        result.incremented[key] = data[key].get<std::int64_t>();
    }
    save.results.push_back(std::move(result));
  }
  return CloudError::Ok();
}

CloudError SqliteStore::SaveEntries(SaveRequest& save) {
  std::string userId;
  // The session is resolved once for the save, so its entries are all judged for the same user.
  if (auto e = Resolve(save.caller, userId)) return e;
  if (!save.writeId.empty()) {
    bool repeated = false;
    if (auto e = NoteWrite(save.writeId, repeated)) return e;
    if (repeated) return AnswerRepeatedWrite(save);
  }
  for (auto& entry : save.entries) {
    SaveResult result;
    if (auto e = SaveOne(userId, save.caller.master, entry, save.results, result)) return e;
    // Appended right after each entry, so results[i] belongs to entries[i]; ResolvePending and
    // ApplySaveResults depend on that match.
    save.results.push_back(std::move(result));
  }
  return CloudError::Ok();
}

// The write lock is taken here and held until the batch ends. If that fails, each Add reports it
// to its own save.
SqliteStore::SaveBatch::SaveBatch(SqliteStore& store)
    : store_(store), tx_(std::make_unique<Transaction>(store, true)) {}

// Defined here, where Transaction is complete, as the unique_ptr needs it for deletion. A batch
// destroyed without a commit rolls back.
SqliteStore::SaveBatch::~SaveBatch() = default;

// Only pointers are held, so the requests must outlive the batch. A save that already has an error
// of its own keeps it.
void SqliteStore::SaveBatch::FailAll(const std::string& message) {
  for (auto* save : saves_) {
    save->results.clear();
    if (!save->error) save->error = Fail(Code::Server, message);
  }
}

void SqliteStore::SaveBatch::Add(SaveRequest& save) {
  saves_.push_back(&save);
  save.results.clear();
  if (!tx_->ok() || broken_) return FailAll(tx_->ok() ? "the transaction has ended" : tx_->error());
  // Confines a failure to its own save: if the second of three saves is refused, its rows are
  // undone, and the first and third still commit.
  store_.Prepare("SAVEPOINT save")->Step();
  save.error = store_.SaveEntries(save);
  if (!save.error) {
    store_.Prepare("RELEASE save")->Step();
    return;
  }
  save.results.clear();
  // A full disk or an I/O error ends the whole transaction: nothing of this commit stands.
  if (sqlite3_get_autocommit(store_.db_)) {
    broken_ = true;
    return FailAll(save.error.message);
  }
  // ROLLBACK TO undoes the changes but leaves the savepoint open, so it still has to be released.
  store_.Prepare("ROLLBACK TO save")->Step();
  store_.Prepare("RELEASE save")->Step();
}

void SqliteStore::SaveBatch::Commit() {
  if (!tx_->ok() || broken_) return;
  // A failed commit loses the saves that had succeeded as well, so each of them gets the error and
  // its results are cleared.
  if (!tx_->Commit()) FailAll(tx_->error());
}

CloudError SqliteStore::Save(const Caller& caller, std::vector<SaveEntry> entries,
                             std::vector<SaveResult>& results, const std::string& writeId) {
  SaveRequest save{caller, std::move(entries), {}, {}, writeId};
  {
    // The same path as the backend's queued saves, as a batch of one. The scope ends the
    // transaction before the results are handed on.
    SaveBatch batch(*this);
    batch.Add(save);
    batch.Commit();
  }
  results = std::move(save.results);
  return save.error;
}

CloudError SqliteStore::Delete(const Caller& caller, const std::string& className,
                               const std::string& objectId) {
  Transaction tx(*this, true);
  if (!tx.ok()) return Fail(Code::Server, tx.error());
  std::string userId;
  if (auto e = Resolve(caller, userId)) return e;
  const ClassSchema* schema = Schema(className);
  if (!schema) return Fail(Code::NotFound, "no class \"" + className + "\"");
  if (!caller.master && !PermissionAllows(schema->permissions, "delete", userId)) {
    return Fail(Code::AccessDenied,
                "Permission denied for action delete on class " + className + ".");
  }
  // The object's rows in cloud_index go with it through ON DELETE CASCADE, which works because
  // Open turns foreign keys on.
  auto st = Prepare("DELETE FROM cloud_object WHERE id = ? AND class = ?");
  st->Bind(objectId).Bind(className);
  if (st->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  if (sqlite3_changes(db_) == 0) return Fail(Code::NotFound, "Object not found.");
  if (!tx.Commit()) return Fail(Code::Server, tx.error());
  return CloudError::Ok();
}

CloudError SqliteStore::DefineClass(const ClassSchema& schema) {
  if (auto e = CheckClassName(schema.name)) return e;
  Transaction tx(*this, true);
  if (!tx.ok()) return Fail(Code::Server, tx.error());
  auto st = Prepare(
      "INSERT INTO cloud_class(name, schema) VALUES(?, ?) "
      "ON CONFLICT(name) DO UPDATE SET schema = excluded.schema");
  st->Bind(schema.name).Bind(schema.ToJson().dump());
  if (st->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  // Raised in the same transaction as the class, so another connection sees either both changes or
  // neither, and loads the schemas again when it sees them.
  auto bump = Prepare("UPDATE cloud_meta SET value = value + 1 WHERE key = 'schema'");
  if (bump->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  // Index what is already stored under the keys indexed now.
  auto clear = Prepare("DELETE FROM cloud_index WHERE class = ?");
  clear->Bind(schema.name);
  clear->Step();
  for (const auto& key : schema.indexedKeys) {
    // json_type gives SQL NULL for a missing key, and NULL NOT IN (...) is not true, so objects
    // without the key get no row. json_extract turns true and false into 1 and 0, the same form
    // BindJson writes.
    auto fill = Prepare(
        "INSERT INTO cloud_index(object_id, key, class, val) "
        "SELECT id, ?, class, json_extract(data, ?) FROM cloud_object "
        "WHERE class = ? AND json_type(data, ?) NOT IN ('null', 'object', 'array')");
    fill->Bind(key).Bind("$." + key).Bind(schema.name).Bind("$." + key);
    if (fill->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  }
  if (!tx.Commit()) return Fail(Code::Server, tx.error());
  return CloudError::Ok();
}

bool SqliteStore::SeedOnce(const std::string& version, std::string& error) {
  Transaction tx(*this, true);
  if (!tx.ok()) {
    error = tx.error();
    return false;
  }
  auto seeded = Prepare("SELECT 1 FROM cloud_meta WHERE key = 'seeded'");
  // Tested under the write lock, so of several processes starting together only one seeds. The
  // false return with an empty `error` means that there was nothing to do.
  if (seeded->Step() == SQLITE_ROW) return false;
  // Nested calls below join this transaction: SQLite has one per connection.
  auto define = [&](const ClassSchema& schema) {
    auto st = Prepare(
        "INSERT INTO cloud_class(name, schema) VALUES(?, ?) "
        "ON CONFLICT(name) DO UPDATE SET schema = excluded.schema");
    st->Bind(schema.name).Bind(schema.ToJson().dump());
    return st->Step() == SQLITE_DONE;
  };
  for (const auto& schema : GameClasses()) {
    if (!define(schema)) {
      error = sqlite3_errmsg(db_);
      return false;
    }
  }
  // Needed before the saves below: Schema() loads the classes just inserted because this number
  // has moved.
  auto bump = Prepare("UPDATE cloud_meta SET value = value + 1 WHERE key = 'schema'");
  bump->Step();
  CloudAcl readOnly;
  readOnly.publicRead = true;
  SaveEntry versionRecord{
      "version", "",   {{"android", version}, {"ios", version}, {"exp", 100}}, {}, readOnly,
      {},        false};
  // Every signed-in player reads the boss and takes hit points off it (class permissions
  // keep anonymous callers out).
  CloudAcl shared;
  shared.publicRead = true;
  shared.publicWrite = true;
  SaveEntry boss{"eventboss", "",   {{"hp", 100000}, {"vit", 10}, {"enemyid", 3}}, {}, shared,
                 {},          false};
  std::vector<SaveResult> done;
  for (auto* entry : {&versionRecord, &boss}) {
    SaveResult result;
    // Saved as an operator, so permissions, ranges and ownership do not apply, but the values must
    // still fit the types of the declared fields.
    if (auto e = SaveOne("", true, *entry, done, result)) {
      error = e.message;
      return false;
    }
    done.push_back(result);
  }
  // Committed together with the content it stands for: if the process stops before the commit,
  // neither is there and the next start seeds again.
  auto mark = Prepare("INSERT INTO cloud_meta(key, value) VALUES('seeded', 1)");
  if (mark->Step() != SQLITE_DONE || !tx.Commit()) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

}  // namespace pa::cloud
