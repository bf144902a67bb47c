// The embedded database's first contents: the game's classes, the version record and the
// live event boss, written once per database.

#include "services/cloud/sqlite_store.h"

#include "services/cloud/game_schema.h"
#include "services/cloud/sqlite_store_internal.h"

namespace pa::cloud {
using sqlite_store::Code;
using sqlite_store::Fail;

bool SqliteStore::SeedOnce(const std::string& version, std::string& error) {
  Transaction tx(*this, true);
  if (!tx.ok()) {
    error = tx.error();
    return false;
  }
  auto seeded = Prepare("SELECT 1 FROM cloud_meta WHERE key = 'seeded'");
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
    if (auto e = SaveOne("", true, *entry, done, result)) {
      error = e.message;
      return false;
    }
    done.push_back(result);
  }
  auto mark = Prepare("INSERT INTO cloud_meta(key, value) VALUES('seeded', 1)");
  if (mark->Step() != SQLITE_DONE || !tx.Commit()) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

}  // namespace pa::cloud
