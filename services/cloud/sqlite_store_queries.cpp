// The embedded database's reads: queries turned into SQL over the class index, and fetches
// of one object, each within what the caller may read.

#include "services/cloud/sqlite_store.h"

#include <algorithm>

#include "services/cloud/cloud_checks.h"
#include "services/cloud/sqlite_store_internal.h"

namespace pa::cloud {
using sqlite_store::Code;
using sqlite_store::Fail;

namespace {

CloudValue Text(std::string text) {
  return CloudValue(std::in_place_type<std::string>, std::move(text));
}

// The SQL of one query in its parts; each part keeps the values of its own placeholders, so
// the values come out in the order of the statement's text whatever order the parts came in.
class FindSql {
 public:
  explicit FindSql(const std::string& className) : className_(className) {
    Where(" WHERE o.class = ?", Text(className));
  }

  // Joins the rows of `key` in the class index and names them. The first key joined drives
  // the query, so SQLite walks that index (in order, stopping at the limit) instead of the
  // whole class.
  std::string JoinIndex(const std::string& key) {
    std::string alias = "i" + std::to_string(joins_++);
    if (from_.empty()) {
      from_ = " FROM cloud_index " + alias + " CROSS JOIN cloud_object o ON o.id = " + alias +
              ".object_id";
      Where(" AND " + alias + ".class = ?", Text(className_));
      Where(" AND " + alias + ".key = ?", Text(key));
    } else {
      from_ += " JOIN cloud_index " + alias + " ON " + alias + ".object_id = o.id AND " + alias +
               ".key = ?";
      fromValues_.push_back(Text(key));
    }
    return alias;
  }
  void Where(const std::string& sql) { where_ += sql; }
  void Where(const std::string& sql, CloudValue value) {
    where_ += sql;
    whereValues_.push_back(std::move(value));
  }
  void OrderBy(const std::string& sql) { order_ = sql; }
  void OrderBy(const std::string& sql, CloudValue value) {
    order_ = sql;
    orderValues_.push_back(std::move(value));
  }

  void Finish(std::int64_t limit, std::string& sql, std::vector<CloudValue>& values) && {
    if (from_.empty()) from_ = " FROM cloud_object o";
    sql = "SELECT o.id, o.data, o.acl, o.created, o.updated" + from_ + where_ + order_ + " LIMIT ?";
    values = std::move(fromValues_);
    for (auto* part : {&whereValues_, &orderValues_}) {
      for (auto& value : *part)
        values.push_back(std::move(value));
    }
    values.emplace_back(std::in_place_type<std::int64_t>, limit);
  }

 private:
  const std::string& className_;
  std::string from_, where_, order_;
  std::vector<CloudValue> fromValues_, whereValues_, orderValues_;
  int joins_ = 0;
};

bool IsNumber(const CloudValue& v) {
  return std::holds_alternative<std::int64_t>(v) || std::holds_alternative<double>(v);
}

// SQLite orders every number below every text, so a comparison keeps within the value's kind:
// typeof() names the kind of a value in the index, json_type() that of a field of the data.
const char* IndexKinds(const CloudValue& v) {
  return IsNumber(v)                       ? "('integer','real')"
         : std::holds_alternative<bool>(v) ? "('integer')"
                                           : "('text')";
}
const char* DataKinds(const CloudValue& v) {
  return IsNumber(v)                       ? "('integer','real')"
         : std::holds_alternative<bool>(v) ? "('true','false')"
                                           : "('text')";
}

void AddOrder(FindSql& find, const std::string& key, bool indexed) {
  if (indexed) {
    const auto rows = find.JoinIndex(key);
    find.OrderBy(" ORDER BY " + rows + ".val DESC, " + rows + ".object_id DESC");
  } else {
    find.OrderBy(" ORDER BY json_extract(o.data, ?) DESC, o.id DESC", Text("$." + key));
  }
}

void AddCondition(FindSql& find, const CloudQuery::Condition& c, bool indexed) {
  const char* op = c.op == CloudQuery::Op::EqualTo ? " = ?" : " > ?";
  if (indexed) {
    const auto column = find.JoinIndex(c.key) + ".val";
    find.Where(" AND " + column + op, c.value);
    find.Where(" AND typeof(" + column + ") IN " + IndexKinds(c.value));
  } else {
    find.Where(" AND json_extract(o.data, ?)", Text("$." + c.key));
    find.Where(op, c.value);
    find.Where(std::string(" AND json_type(o.data, ?) IN ") + DataKinds(c.value),
               Text("$." + c.key));
  }
}

// Public objects, and with a player the objects that name them among their readers.
void AddReadAccess(FindSql& find, const std::string& userId) {
  if (userId.empty()) {
    find.Where(" AND o.public_read = 1");
  } else {
    find.Where(" AND (o.public_read = 1 OR instr(o.readers, ?) > 0)", Text("," + userId + ","));
  }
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
  const auto indexed = [&keys = schema->indexedKeys](const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  };
  FindSql find(query.className());
  // The order's key joins first, so its index leads whenever it has one.
  if (const auto& key = query.orderDescending()) AddOrder(find, *key, indexed(*key));
  for (const auto& condition : query.conditions())
    AddCondition(find, condition, indexed(condition.key));
  AddReadAccess(find, userId);
  std::move(find).Finish(query.limit().value_or(CloudQuery::kDefaultLimit), sql, binds);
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
