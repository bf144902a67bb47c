// The embedded database's reads: queries turned into SQL over the class index, and fetches
// of one object, each within what the caller may read.

#include "services/cloud/sqlite_store.h"

#include "services/cloud/cloud_checks.h"
#include "services/cloud/sqlite_store_internal.h"

namespace pa::cloud {
using sqlite_store::Code;
using sqlite_store::Fail;

namespace {

bool IsNumber(const CloudValue& v) {
  return std::holds_alternative<std::int64_t>(v) || std::holds_alternative<double>(v);
}

}  // namespace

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
  std::vector<CloudValue> fromBinds, whereBinds;
  whereBinds.emplace_back(std::in_place_type<std::string>, query.className());
  int joins = 0;
  auto join = [&](const std::string& key) {
    std::string alias = "i" + std::to_string(joins++);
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
      whereBinds.emplace_back(std::in_place_type<std::string>, "$." + c.key);
    }
    // SQLite orders every number below every text; keep comparisons within one kind.
    std::string kind = IsNumber(c.value)                       ? "('integer','real')"
                       : std::holds_alternative<bool>(c.value) ? "('integer')"
                                                               : "('text')";
    where += " AND " + column + (c.op == CloudQuery::Op::EqualTo ? " = ?" : " > ?");
    whereBinds.push_back(c.value);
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
  if (!userId.empty()) {
    where += " AND (o.public_read = 1 OR instr(o.readers, ?) > 0)";
    whereBinds.emplace_back(std::in_place_type<std::string>, "," + userId + ",");
  } else {
    where += " AND o.public_read = 1";
  }
  sql = "SELECT o.id, o.data, o.acl, o.created, o.updated" + from + where + order + " LIMIT ?";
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
  if (BuildFind(query, "", sql, binds, schema)) return "error";
  auto st = Prepare("EXPLAIN QUERY PLAN " + sql);
  if (!st->ok()) return st->error();
  for (const auto& b : binds)
    st->Bind(b);
  std::string plan;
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
  bool readable = caller.master || st->Int(4) == 1 ||
                  (!userId.empty() && st->Text(5).find("," + userId + ",") != std::string::npos);
  // An unreadable object answers as a missing one, so its existence does not leak.
  if (!readable) return Fail(Code::NotFound, "Object not found.");
  row = {objectId, st->Text(0), st->Text(1), st->Int(2), st->Int(3)};
  return CloudError::Ok();
}

}  // namespace pa::cloud
