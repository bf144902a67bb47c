// The embedded database's first contents: the game's classes, the version record and the
// live event boss, written once per database.

#include "services/cloud/sqlite_store.h"

#include "services/cloud/game_schema.h"
#include "services/cloud/sqlite_store_internal.h"

namespace pa::cloud {
using sqlite_store::Code;
using sqlite_store::Fail;

namespace {

// The version record, read by everyone, and the live event boss: every signed-in player reads
// it and takes hit points off it (class permissions keep anonymous callers out).
std::vector<SaveEntry> FirstRecords(const std::string& version) {
  CloudAcl readOnly;
  readOnly.publicRead = true;
  SaveEntry versionRecord{
      "version", "",   {{"android", version}, {"ios", version}, {"exp", 100}}, {}, readOnly,
      {},        false};
  CloudAcl shared;
  shared.publicRead = true;
  shared.publicWrite = true;
  SaveEntry boss{
      "eventboss", "",     {{"hp", 100000}, {"vit", 10}, {"enemyid", 3}, {"maxhp", 100000}},
      {},          shared, {},
      false};
  return {versionRecord, boss};
}

}  // namespace

bool SqliteStore::SeedOnce(const std::string& version, std::string& error) {
  Transaction tx(*this, true);
  if (!tx.ok()) {
    error = tx.error();
    return false;
  }
  auto seeded = Prepare("SELECT 1 FROM cloud_meta WHERE key = 'seeded'");
  if (seeded->Step() == SQLITE_ROW) return false;
  // The writes below join this transaction: SQLite has one per connection.
  for (const auto& schema : GameClasses()) {
    if (auto e = WriteClass(schema)) {
      error = e.message;
      return false;
    }
  }
  Prepare("UPDATE cloud_meta SET value = value + 1 WHERE key = 'schema'")->Step();
  std::vector<SaveResult> done;
  for (auto& entry : FirstRecords(version)) {
    SaveResult result;
    if (auto e = SaveOne("", true, entry, done, result)) {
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
