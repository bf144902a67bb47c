#pragma once

// The embedded backend's database: one SQLite file shared by every process of the machine
// that opens it (WAL, busy waits, immediate transactions for every write). Synchronous and
// confined to the thread that opened it; SqliteCloudBackend runs it on a worker thread and
// arena-ctl calls it directly.
//
// Its methods live in files by topic: sqlite_store.cpp (opening, statements, the log),
// sqlite_store_schema.cpp (tables, migration, classes), sqlite_store_users.cpp (accounts and
// sessions), sqlite_store_queries.cpp (finds and gets), sqlite_store_saves.cpp (saves, batches,
// deletes) and sqlite_store_seed.cpp (the first contents).

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/cloud.h"
#include "services/cloud/game_schema.h"
#include "services/cloud/save_plan.h"
#include "services/cloud/save_rules.h"
#include "services/cloud/stored_row.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pa::cloud {

class WalCheckpointer;

class SqliteStore {
  class Statement;
  class Transaction;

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
  // Whether the last statement failed for lack of room on disk.
  bool diskFull() const;
  ~SqliteStore();
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  CloudError SignUp(const std::string& userName, const std::string& password, Session& out);
  // After kLockoutThreshold failed log-ins in a row an account takes none, not even with the
  // right password, for kLockoutMinutes; a failure after that locks it again. Parse Server's
  // deployment is configured the same (its accountLockout).
  static constexpr int kLockoutThreshold = 5;
  static constexpr int kLockoutMinutes = 15;
  CloudError LogIn(const std::string& userName, const std::string& password, Session& out);
  CloudError LogOut(const std::string& sessionToken);

  CloudError Find(const Caller& caller, const CloudQuery& query, std::vector<StoredRow>& rows);
  CloudError Get(const Caller& caller, const std::string& className, const std::string& objectId,
                 StoredRow& row);

  // One save: its entries in order, all or nothing.
  struct SaveRequest {
    Caller caller;
    std::vector<SaveEntry> entries;
    std::vector<SaveResult> results;  // one per entry when it succeeded
    CloudError error;
    // A save applied before under this id changes nothing and answers the objects as they are.
    std::string writeId;
  };
  // Saves sharing one write transaction and so one commit, one disk flush. Each stays all or
  // nothing on its own: a save that fails is undone alone and the others go on. None has
  // succeeded before Commit(), and when the commit fails, every save fails.
  class SaveBatch {
   public:
    explicit SaveBatch(SqliteStore& store);
    ~SaveBatch();
    SaveBatch(const SaveBatch&) = delete;
    SaveBatch& operator=(const SaveBatch&) = delete;
    // Applies `save` now; it must outlive the batch, its outcome is final after Commit().
    void Add(SaveRequest& save);
    void Commit();

   private:
    void FailAll(const std::string& message);

    SqliteStore& store_;
    std::unique_ptr<Transaction> tx_;
    std::vector<SaveRequest*> saves_;
    bool broken_ = false;  // SQLite ended the transaction itself
  };
  CloudError Save(const Caller& caller, std::vector<SaveEntry> entries,
                  std::vector<SaveResult>& results, const std::string& writeId = {});
  CloudError Delete(const Caller& caller, const std::string& className,
                    const std::string& objectId);

  // Operators: adds or replaces a class (keys, permissions, indexes) and indexes stored rows.
  CloudError DefineClass(const ClassSchema& schema);
  bool HasClass(const std::string& className);

  // Seeds the game's classes, a "version" record of `version` at rate 100 and one live event
  // boss, once per database (the first process to get there does it). True when it seeded.
  bool SeedOnce(const std::string& version, std::string& error);

  // Reads every page of the tables and indexes that lookups walk, once, so that the first
  // lookups of a run do not each stop for pages of the file not yet mapped (tens of
  // microseconds apiece with a million players, a few hundred for the unluckiest).
  void WarmUp();

  // Leaves the log's checkpoints to `checkpointer` (which outlives this store) instead of the
  // commit that fills the log.
  void HandOffCheckpoints(WalCheckpointer& checkpointer);

  // The plan SQLite picks for a query, for tests that a query does not scan.
  std::string ExplainQuery(const CloudQuery& query);

  // The synchronous mode of the connection, for tests.
  int SynchronousMode();

 private:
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
  bool Migrate(std::string& error);
  CloudError Resolve(const Caller& caller, std::string& userId);
  const ClassSchema* Schema(const std::string& className);
  void ReloadSchema();
  // Adds or replaces a class's row, inside the caller's transaction.
  CloudError WriteClass(const ClassSchema& schema);
  CloudError BuildFind(const CloudQuery& query, const std::string& userId, std::string& sql,
                       std::vector<CloudValue>& binds, const ClassSchema*& schema);
  // The store's side of one save entry: reading the object before the rules, writing it after.
  // The caller's user name, whether they own an object of the class already, and which of
  // the entry's own-pointer keys lead elsewhere.
  CloudError LookUpOwnership(const ClassSchema& schema, const SaveEntry& entry,
                             const std::string& userId, OwnershipFacts& facts);
  CloudError LoadStored(const SaveEntry& entry, StoredObject& stored);
  CloudError WriteObject(const ClassSchema& schema, SaveEntry& entry, const StoredObject& stored,
                         SaveResult& result);
  CloudError SaveEntries(SaveRequest& save);
  // True when `writeId` was applied before; else notes it as applied by this save.
  CloudError NoteWrite(const std::string& writeId, bool& repeated);
  CloudError AnswerRepeatedWrite(SaveRequest& save);
  CloudError SaveOne(const std::string& userId, bool master, SaveEntry& entry,
                     const std::vector<SaveResult>& done, SaveResult& result);
  void WriteIndex(const ClassSchema& schema, const std::string& objectId, const Json& data);
  // The account lock-out: whether the user's account is locked now, and a failed or good
  // log-in counted.
  CloudError CheckLockedOut(const std::string& userId);
  CloudError CountLogIn(const std::string& userId, bool good);
  CloudError InsertUser(const std::string& userName, const std::string& passwordHash,
                        std::string& userId);

  sqlite3* db_;
  std::unordered_map<std::string, std::unique_ptr<Statement>> statements_;
  std::unordered_map<std::string, ClassSchema> schemas_;
  std::int64_t schemaVersion_ = -1;

  // Lookups reuse what the file held at the last read while nothing has been written to it
  // since, by this connection or any other: the schema check and the sessions met.
  void RecallIfUnchanged();
  struct FileState {
    std::int64_t dataVersion = -1;  // moves when another connection commits
    std::int64_t changes = -1;      // moves when this one writes
    bool operator==(const FileState&) const = default;
  };
  FileState seen_;
  bool recalled_ = false;  // within a read that found the file as seen_
  FileState schemaCheckedAt_;
  std::unordered_map<std::string, std::string> sessionUsers_;  // token → user id
};

}  // namespace pa::cloud
