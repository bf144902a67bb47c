#pragma once

// The embedded backend's push service: notifications kept in a table of the shared database.
// An operator (arena-ctl) appends one; every client that runs reads those that came after it
// opened the database. Its own connection, used by one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace pa::cloud {

class PushQueue {
 public:
  // Opens the database at `path` (made by SqliteStore) and the table. Null with `error`.
  static std::unique_ptr<PushQueue> Open(const std::string& path, std::string& error);
  ~PushQueue();
  PushQueue(const PushQueue&) = delete;
  PushQueue& operator=(const PushQueue&) = delete;

  bool Append(const std::string& payload, std::string& error);
  // Payloads with ids above `after`, oldest first; `after` moves to the last one read.
  bool ReadAfter(std::int64_t& after, std::vector<std::string>& payloads, std::string& error);
  // The id of the newest notification, 0 for none: a client starts listening after it.
  bool LastId(std::int64_t& id, std::string& error);

 private:
  explicit PushQueue(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

}  // namespace pa::cloud
