#pragma once

// The embedded backend's database: one SQLite file shared by every process of the machine
// that opens it (WAL, busy waits, immediate transactions for every write). Synchronous and
// confined to the thread that opened it; SqliteCloudBackend runs it on a worker thread and
// arena-ctl calls it directly.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/cloud.h"
#include "services/cloud/game_schema.h"
#include "services/cloud/save_plan.h"
#include "services/cloud/save_rules.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pa::cloud {

class SqliteStore {
 public:
  // Who asks. Operators (arena-ctl) pass `master`; players pass their session token.
  struct Caller {
    std::string sessionToken;
    bool master = false;
  };
  struct Session {
    std::string token;
    CloudUser user;
  };

  // Opens or creates the database and its tables. Null with `error` set on failure.
  static std::unique_ptr<SqliteStore> Open(const std::string& path, std::string& error);
  ~SqliteStore();
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  CloudError SignUp(const std::string& userName, const std::string& password, Session& out);
  CloudError LogIn(const std::string& userName, const std::string& password, Session& out);
  CloudError LogOut(const std::string& sessionToken);

  // Rows in the REST API's form: fields plus "objectId", "createdAt", "updatedAt", "ACL".
  CloudError Find(const Caller& caller, const CloudQuery& query, std::vector<Json>& rows);
  CloudError Get(const Caller& caller, const std::string& className, const std::string& objectId,
                 Json& row);
  // All entries in one transaction, in order; all or nothing.
  CloudError Save(const Caller& caller, std::vector<SaveEntry> entries,
                  std::vector<SaveResult>& results);
  CloudError Delete(const Caller& caller, const std::string& className,
                    const std::string& objectId);

  // Operators: adds or replaces a class (keys, permissions, indexes) and indexes stored rows.
  CloudError DefineClass(const ClassSchema& schema);
  bool HasClass(const std::string& className);

  // Seeds the game's classes, a "version" record of `version` at rate 100 and one live event
  // boss, once per database (the first process to get there does it). True when it seeded.
  bool SeedOnce(const std::string& version, std::string& error);

  // The plan SQLite picks for a query, for tests that a query does not scan.
  std::string ExplainQuery(const CloudQuery& query);

  // The synchronous mode of the connection, for tests.
  int SynchronousMode();

 private:
  class Statement;
  // A prepared statement in use; resets it when it goes out of scope.
  class Cursor {
   public:
    explicit Cursor(Statement* statement) : statement_(statement) {}
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    Statement* operator->() const { return statement_; }

   private:
    Statement* statement_;
  };
  explicit SqliteStore(sqlite3* db);
  Cursor Prepare(const std::string& sql);
  bool Exec(const char* sql, std::string& error);
  bool CreateTables(std::string& error);
  CloudError Resolve(const Caller& caller, std::string& userId);
  const ClassSchema* Schema(const std::string& className);
  CloudError BuildFind(const CloudQuery& query, const std::string& userId, std::string& sql,
                       std::vector<CloudValue>& binds, const ClassSchema*& schema);
  // The store's side of one save entry: reading the object before the rules, writing it after.
  CloudError LoadStored(const SaveEntry& entry, StoredObject& stored);
  CloudError WriteObject(const ClassSchema& schema, SaveEntry& entry, const StoredObject& stored,
                         SaveResult& result);
  CloudError SaveOne(const std::string& userId, bool master, SaveEntry& entry,
                     const std::vector<SaveResult>& done, SaveResult& result);
  void WriteIndex(const ClassSchema& schema, const std::string& objectId, const Json& data);
  CloudError InsertUser(const std::string& userName, const std::string& passwordHash,
                        std::string& userId);

  sqlite3* db_;
  std::unordered_map<std::string, std::unique_ptr<Statement>> statements_;
  std::unordered_map<std::string, ClassSchema> schemas_;
  std::int64_t schemaVersion_ = -1;
};

}  // namespace pa::cloud
