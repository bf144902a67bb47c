#include "services/cloud/push_queue.h"

#include <sqlite3.h>

#include <chrono>

#include "services/cloud/database_file.h"

namespace pa::cloud {
namespace {

// Old notifications are of no use to anyone; the table keeps the newest ones.
constexpr int kKept = 1000;

bool Failed(sqlite3* db, std::string& error) {
  error = sqlite3_errmsg(db);
  return false;
}

// One statement, run to its end; `row` sees each result row.
template <class Row>
bool Run(sqlite3* db, const char* sql, const std::vector<std::int64_t>& ints,
         const std::string* text, Row row, std::string& error) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return Failed(db, error);
  // Text, if given, fills the first placeholder and the integers follow, so the SQL must order its
  // ? marks that way.
  int at = 1;
  if (text)
    sqlite3_bind_text(stmt, at++, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
  for (std::int64_t v : ints)
    sqlite3_bind_int64(stmt, at++, v);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
    row(stmt);
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE || Failed(db, error);
}

}  // namespace

std::unique_ptr<PushQueue> PushQueue::Open(const std::string& path, std::string& error) {
  sqlite3* db = OpenConnection(path, SQLITE_OPEN_READWRITE, error);
  if (!db) return nullptr;
  std::unique_ptr<PushQueue> queue(new PushQueue(db));
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (!Run(
          db,
          "CREATE TABLE IF NOT EXISTS cloud_push(id INTEGER PRIMARY KEY AUTOINCREMENT, "
          "payload TEXT NOT NULL, created INTEGER NOT NULL)",
          {}, nullptr, [](sqlite3_stmt*) {}, error)) {
    return nullptr;
  }
  return queue;
}

PushQueue::~PushQueue() {
  sqlite3_close(db_);
}

bool PushQueue::Append(const std::string& payload, std::string& error) {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // After the insert, old rows go by id: with newest id 1500, rows up to 500 are deleted.
  // AUTOINCREMENT never reuses an id, so readers' cursors stay valid.
  return Run(
             db_, "INSERT INTO cloud_push(payload, created) VALUES(?, ?)", {now}, &payload,
             [](sqlite3_stmt*) {}, error) &&
         Run(
             db_, "DELETE FROM cloud_push WHERE id <= (SELECT MAX(id) FROM cloud_push) - ?",
             {kKept}, nullptr, [](sqlite3_stmt*) {}, error);
}

bool PushQueue::ReadAfter(std::int64_t& after, std::vector<std::string>& payloads,
                          std::string& error) {
  return Run(
      db_, "SELECT id, payload FROM cloud_push WHERE id > ? ORDER BY id", {after}, nullptr,
      [&](sqlite3_stmt* stmt) {
        after = sqlite3_column_int64(stmt, 0);
        payloads.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1)));
      },
      error);
}

bool PushQueue::LastId(std::int64_t& id, std::string& error) {
  id = 0;
  // MAX over an empty table is NULL; COALESCE makes it 0, which is below the first id.
  return Run(
      db_, "SELECT COALESCE(MAX(id), 0) FROM cloud_push", {}, nullptr,
      [&](sqlite3_stmt* stmt) { id = sqlite3_column_int64(stmt, 0); }, error);
}

}  // namespace pa::cloud
