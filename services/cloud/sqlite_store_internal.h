#pragma once

// For the files of SqliteStore only: its prepared statement, its transaction, and the error
// helper they all answer with.

#include <sqlite3.h>

#include "services/cloud/sqlite_store.h"

namespace pa::cloud::sqlite_store {

using Code = CloudError::Code;

inline CloudError Fail(Code code, std::string message) {
  return CloudError::Make(code, std::move(message));
}

}  // namespace pa::cloud::sqlite_store

namespace pa::cloud {

// A prepared statement, reset on each use.
class SqliteStore::Statement {
 public:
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
  Statement& Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    next_ = 1;
    return *this;
  }
  Statement& Bind(const std::string& text) {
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
    if (auto* b = std::get_if<bool>(&value)) return Bind(std::int64_t{*b ? 1 : 0});
    if (auto* d = std::get_if<double>(&value)) {
      sqlite3_bind_double(stmt_, next_++, *d);
      return *this;
    }
    sqlite3_bind_null(stmt_, next_++);
    return *this;
  }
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

// Rolls back unless committed, so every early return leaves the database as it was. Its
// statements are prepared once, like every other.
class SqliteStore::Transaction {
 public:
  Transaction(SqliteStore& store, bool write) : store_(store) {
    ok_ = Run(write ? "BEGIN IMMEDIATE" : "BEGIN");
  }
  ~Transaction() {
    if (ok_ && !committed_ && !sqlite3_get_autocommit(store_.db_)) Run("ROLLBACK");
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

}  // namespace pa::cloud
