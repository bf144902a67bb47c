// The embedded database's tables, their migration from older formats, and the classes
// (keys, permissions, indexes) that operators define.

#include "services/cloud/sqlite_store.h"

#include "services/cloud/cloud_checks.h"
#include "services/cloud/database_file.h"
#include "services/cloud/sqlite_store_internal.h"

namespace pa::cloud {
using sqlite_store::Code;
using sqlite_store::Fail;

namespace {

// Sets up the embedded database's tables, upgrades its stored format and keeps the class
// definitions at hand for other store code. CreateTables runs the table script and Migrate in one
// transaction, so both take hold or neither does. Definitions live as JSON in cloud_class, and the
// 'schema' counter in cloud_meta rises when they change. Schema compares that counter with the
// version it loaded and parses the definitions again only on a difference. DefineClass also
// rebuilds the class's rows in cloud_index, so that they match the keys it now indexes.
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
CREATE TABLE IF NOT EXISTS cloud_login_failure(
  user_id TEXT PRIMARY KEY REFERENCES cloud_user(id) ON DELETE CASCADE,
  failures INTEGER NOT NULL,
  locked_until INTEGER NOT NULL) WITHOUT ROWID;
INSERT OR IGNORE INTO cloud_meta(key, value) VALUES('format', 1), ('schema', 0);
)sql";

}  // namespace

bool SqliteStore::CreateTables(std::string& error) {
  Transaction tx(*this, true);
  if (!tx.ok()) {
    error = tx.error();
    return false;
  }
  // The script can run at each opening: existing tables stay, and OR IGNORE keeps a stored format
  // for Migrate to read. A new database starts at format 1 with no classes, so Migrate finds no
  // definition to rewrite.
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
  if (format == kDatabaseFormat) return true;
  // From 1 or 2: the game's classes take on this build's rules (owner names, ranges, floors,
  // own pointers; from 3 on the Zonbi owner, item ranges and name rules).
  for (const auto& game : GameClasses()) {
    auto st = Prepare("SELECT schema FROM cloud_class WHERE name = ?");
    st->Bind(game.name);
    // A game class that is not stored, or whose JSON does not read as a schema, is passed over and
    // does not fail the opening.
    if (st->Step() != SQLITE_ROW) continue;
    auto stored = ClassSchema::FromJson(Json::parse(st->Text(0), nullptr, false));
    if (!stored) continue;
    // Only these five rule sets are replaced. The rest of the stored definition, indexedKeys among
    // it, is written back as read.
    stored->ownerNameKey = game.ownerNameKey;
    stored->ranges = game.ranges;
    stored->floorZero = game.floorZero;
    stored->ownPointers = game.ownPointers;
    stored->names = game.names;
    auto write = Prepare("UPDATE cloud_class SET schema = ? WHERE name = ?");
    write->Bind(stored->ToJson().dump()).Bind(game.name);
    if (write->Step() != SQLITE_DONE) {
      error = sqlite3_errmsg(db_);
      return false;
    }
  }
  // One statement serves both rows: with format 1 and schema 4, format becomes kDatabaseFormat and
  // schema becomes 5. The higher counter makes a store that loaded version 4 read the definitions
  // again.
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

// The pointer leads into schemas_, which a later reload clears, so don't keep it across another
// call that may look up a class. While recalled_ is set the counter is read again only once seen_
// has moved; otherwise each call reads it.
const ClassSchema* SqliteStore::Schema(const std::string& className) {
  if (!recalled_ || schemaCheckedAt_ != seen_) ReloadSchema();
  auto it = schemas_.find(className);
  return it == schemas_.end() ? nullptr : &it->second;
}

void SqliteStore::ReloadSchema() {
  if (recalled_) schemaCheckedAt_ = seen_;
  auto version = Prepare("SELECT value FROM cloud_meta WHERE key = 'schema'");
  std::int64_t current = version->Step() == SQLITE_ROW ? version->Int(0) : 0;
  // An equal counter leaves the map, and pointers into it, as they are. A definition that FromJson
  // turns down is left out, so HasClass then answers false for it.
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

// Neither opens a transaction nor raises the 'schema' counter; both are up to the caller, as in
// DefineClass and SeedOnce.
CloudError SqliteStore::WriteClass(const ClassSchema& schema) {
  auto st = Prepare(
      "INSERT INTO cloud_class(name, schema) VALUES(?, ?) "
      "ON CONFLICT(name) DO UPDATE SET schema = excluded.schema");
  st->Bind(schema.name).Bind(schema.ToJson().dump());
  if (st->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  return CloudError::Ok();
}

CloudError SqliteStore::DefineClass(const ClassSchema& schema) {
  if (auto e = CheckClassName(schema.name)) return e;
  Transaction tx(*this, true);
  if (!tx.ok()) return Fail(Code::Server, tx.error());
  if (auto e = WriteClass(schema)) return e;
  // Raised in the same transaction as the definition, so another process cannot see the new
  // counter with the old class and cache that.
  auto bump = Prepare("UPDATE cloud_meta SET value = value + 1 WHERE key = 'schema'");
  if (bump->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  // Index what is already stored under the keys indexed now.
  auto clear = Prepare("DELETE FROM cloud_index WHERE class = ?");
  // The old rows go first: keys no longer indexed must disappear, and a key that stays would clash
  // with its own rows on the primary key (object_id, key).
  clear->Bind(schema.name);
  clear->Step();
  for (const auto& key : schema.indexedKeys) {
    auto fill = Prepare(
        "INSERT INTO cloud_index(object_id, key, class, val) "
        "SELECT id, ?, class, json_extract(data, ?) FROM cloud_object "
        "WHERE class = ? AND json_type(data, ?) NOT IN ('null', 'object', 'array')");
    // For the key "level", an object {"level":5} gives a row with val 5. One without the key gives
    // none: json_type is then NULL, and NULL NOT IN (...) does not count as true.
    fill->Bind(key).Bind("$." + key).Bind(schema.name).Bind("$." + key);
    if (fill->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  }
  if (!tx.Commit()) return Fail(Code::Server, tx.error());
  return CloudError::Ok();
}

}  // namespace pa::cloud
