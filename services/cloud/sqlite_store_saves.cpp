// The embedded database's writes: one save's entries all or nothing, several saves in one
// commit, repeated writes answered as applied, and deletes.

#include "services/cloud/sqlite_store.h"

#include "services/cloud/crypto.h"
#include "services/cloud/save_rules.h"
#include "services/cloud/sqlite_store_internal.h"

namespace pa::cloud {
using sqlite_store::Code;
using sqlite_store::Fail;

namespace {

// Readers of an object as ",id,id," so one parameterised instr() tests membership.
std::string ReaderList(const std::optional<CloudAcl>& acl) {
  // Readers "a1" and writers "b2" give ",a1,b2,". The comma on both sides of each id keeps a
  // search for ",a1," from matching inside a longer id such as "xa1". Without an ACL the list is a
  // lone ",", which holds no id.
  std::string out = ",";
  if (!acl) return out;
  for (const auto& id : acl->readers)
    out += id + ",";
  // Writers count as readers, since Find and Get look only at this list. An id in both sets
  // appears twice, which a membership test does not mind.
  for (const auto& id : acl->writers)
    out += id + ",";
  return out;
}

}  // namespace

// Brings the object's rows in cloud_index in line with its data, one row per indexed key. It runs
// in the transaction that wrote the object, so a find never sees the two disagree.
void SqliteStore::WriteIndex(const ClassSchema& schema, const std::string& objectId,
                             const Json& data) {
  for (const auto& key : schema.indexedKeys) {
    auto it = data.find(key);
    // A key that is absent or null has no index row. The one an earlier save may have left must
    // go, or finds would still match the old value.
    if (it == data.end() || it->is_null()) {
      auto del = Prepare("DELETE FROM cloud_index WHERE object_id = ? AND key = ?");
      del->Bind(objectId).Bind(key);
      del->Step();
      continue;
    }
    // One statement serves new and changed values. A conflict leaves the class alone, because an
    // update only reaches an object already stored under the entry's class.
    auto st = Prepare(
        "INSERT INTO cloud_index(object_id, key, class, val) VALUES(?, ?, ?, ?) "
        "ON CONFLICT(object_id, key) DO UPDATE SET val = excluded.val");
    st->Bind(objectId).Bind(key).Bind(schema.name).BindJson(*it);
    st->Step();
  }
}

// Gathers facts for CheckOwnership and decides nothing itself. The caller holds the write
// transaction, so the facts still hold when the object is written.
CloudError SqliteStore::LookUpOwnership(const ClassSchema& schema, const SaveEntry& entry,
                                        const std::string& userId, OwnershipFacts& facts) {
  {
    auto st = Prepare("SELECT username FROM cloud_user WHERE id = ?");
    st->Bind(userId);
    if (st->Step() == SQLITE_ROW) facts.userName = st->Text(0);
  }
  // Only a new object raises the question of owning one already, so updates skip this search
  // through the class.
  if (!schema.ownerNameKey.empty() && entry.objectId.empty() && !facts.userName.empty()) {
    auto st =
        Prepare("SELECT 1 FROM cloud_object WHERE class = ? AND json_extract(data, ?) = ? LIMIT 1");
    st->Bind(schema.name).Bind("$." + schema.ownerNameKey).Bind(facts.userName);
    facts.ownsOne = st->Step() == SQLITE_ROW;
  }
  for (const auto& key : schema.ownPointers) {
    auto it = entry.set.find(key);
    if (it == entry.set.end() || it->is_null()) continue;
    auto st = Prepare("SELECT acl FROM cloud_object WHERE id = ? AND class = ?");
    st->Bind(it->value("objectId", "")).Bind(it->value("className", ""));
    // Stays false when no row matches, so a pointer to a missing object, or with the wrong class
    // name, counts as foreign.
    bool writable = false;
    if (st->Step() == SQLITE_ROW) {
      const std::string aclText = st->Text(0);
      const auto acl = DecodeAcl(Json::parse(aclText, nullptr, false));
      // A row without ACL text is open to every writer, while text that yields no ACL is open to
      // none.
      writable = aclText.empty() || (acl && acl->CanWrite(userId));
    }
    if (!writable) facts.foreignPointers.push_back(key);
  }
  return CloudError::Ok();
}

CloudError SqliteStore::LoadStored(const SaveEntry& entry, StoredObject& stored) {
  auto st = Prepare("SELECT data, acl, created FROM cloud_object WHERE id = ? AND class = ?");
  st->Bind(entry.objectId).Bind(entry.className);
  if (st->Step() != SQLITE_ROW) return Fail(Code::NotFound, "Object not found.");
  // Parsing with exceptions off turns broken text into a discarded value, which the is_object()
  // test then rejects.
  stored.data = Json::parse(st->Text(0), nullptr, false);
  if (!stored.data.is_object()) return Fail(Code::Server, "stored object is damaged");
  std::string aclText = st->Text(1);
  if (!aclText.empty()) stored.acl = DecodeAcl(Json::parse(aclText, nullptr, false));
  stored.createdMs = st->Int(2);
  return CloudError::Ok();
}

// Expects `stored` already merged by ApplySave. The id made for a new object goes back into the
// entry, where the index rows and the result take it from.
CloudError SqliteStore::WriteObject(const ClassSchema& schema, SaveEntry& entry,
                                    const StoredObject& stored, SaveResult& result) {
  bool isNew = entry.objectId.empty();
  std::int64_t now = NowMs();
  if (isNew) entry.objectId = RandomObjectId();
  // Both statements name data, acl, public_read, readers, updated and id in the same order, so
  // they share the binds below; the insert adds class and created at the end. Changing the order
  // in one means changing both.
  auto st = isNew ? Prepare(
                        "INSERT INTO cloud_object(data, acl, public_read, readers, updated, id, "
                        "class, created) VALUES(?, ?, ?, ?, ?, ?, ?, ?)")
                  : Prepare(
                        "UPDATE cloud_object SET data = ?, acl = ?, public_read = ?, readers = ?, "
                        "updated = ? WHERE id = ?");
  st->Bind(stored.data.dump());
  if (stored.acl) {
    st->Bind(EncodeAcl(*stored.acl).dump());
  } else {
    st->Bind(CloudValue{});
  }
  st->Bind(std::int64_t{!stored.acl || stored.acl->publicRead})
      .Bind(ReaderList(stored.acl))
      .Bind(now)
      .Bind(entry.objectId);
  if (isNew) st->Bind(entry.className).Bind(now);
  if (st->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  WriteIndex(schema, entry.objectId, stored.data);
  result.objectId = entry.objectId;
  result.createdMs = isNew ? now : stored.createdMs;
  result.updatedMs = now;
  return CloudError::Ok();
}

// The rules decide, the fields merge, then the object and its index rows are written.
CloudError SqliteStore::SaveOne(const std::string& userId, bool master, SaveEntry& entry,
                                const std::vector<SaveResult>& done, SaveResult& result) {
  const ClassSchema* schema = Schema(entry.className);
  if (!schema) {
    return Fail(Code::NotFound,
                "no class \"" + entry.className + "\"; clients may not create classes");
  }
  // `done` holds the results of the entries before this one, so an entry can lean only on earlier
  // ones. This comes first so that the checks judge the fields as they will be stored.
  ResolvePending(entry.set, done);
  SaveCaller caller{userId, master};
  if (auto e = CheckSaveAllowed(caller, *schema, entry)) return e;
  StoredObject stored;
  if (!entry.objectId.empty()) {
    if (auto e = LoadStored(entry, stored)) return e;
  }
  if (auto e = CheckSaveRules(caller, *schema, stored, entry)) return e;
  // Operators skip the ownership rules, and classes without such keys are spared the lookups.
  if (!master && (!schema->ownerNameKey.empty() || !schema->ownPointers.empty())) {
    OwnershipFacts facts;
    if (auto e = LookUpOwnership(*schema, entry, userId, facts)) return e;
    if (auto e = CheckOwnership(caller, *schema, entry, facts)) return e;
  }
  if (auto e = ApplySave(entry, stored, result)) return e;
  return WriteObject(*schema, entry, stored, result);
}

// The note is written inside the save's own savepoint. If the save fails, its note is undone too,
// and a retry under the same id is applied afresh.
CloudError SqliteStore::NoteWrite(const std::string& writeId, bool& repeated) {
  auto seen = Prepare("SELECT 1 FROM cloud_write WHERE id = ?");
  seen->Bind(writeId);
  repeated = seen->Step() == SQLITE_ROW;
  if (repeated) return CloudError::Ok();
  auto note = Prepare("INSERT INTO cloud_write(id, at) VALUES(?, ?)");
  note->Bind(writeId).Bind(NowMs());
  if (note->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  // Kept a day: long past any answer that could still be on its way.
  auto prune = Prepare("DELETE FROM cloud_write WHERE at < ?");
  prune->Bind(NowMs() - std::int64_t{24} * 3600 * 1000);
  if (prune->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  return CloudError::Ok();
}

CloudError SqliteStore::AnswerRepeatedWrite(SaveRequest& save) {
  for (const auto& entry : save.entries) {
    auto st = Prepare("SELECT data, created, updated FROM cloud_object WHERE id = ? AND class = ?");
    st->Bind(entry.objectId).Bind(entry.className);
    if (st->Step() != SQLITE_ROW) return Fail(Code::NotFound, "Object not found.");
    Json data = Json::parse(st->Text(0), nullptr, false);
    SaveResult result{entry.objectId, st->Int(1), st->Int(2), {}};
    // Reports the value the key holds now, not the amount added, and leaves out keys that hold no
    // integer.
    for (const auto& [key, amount] : entry.increments) {
      if (data.is_object() && data.contains(key) && data[key].is_number_integer())
        result.incremented[key] = data[key].get<std::int64_t>();
    }
    save.results.push_back(std::move(result));
  }
  return CloudError::Ok();
}

CloudError SqliteStore::SaveEntries(SaveRequest& save) {
  std::string userId;
  if (auto e = Resolve(save.caller, userId)) return e;
  if (!save.writeId.empty()) {
    bool repeated = false;
    if (auto e = NoteWrite(save.writeId, repeated)) return e;
    if (repeated) return AnswerRepeatedWrite(save);
  }
  for (auto& entry : save.entries) {
    SaveResult result;
    if (auto e = SaveOne(userId, save.caller.master, entry, save.results, result)) return e;
    // Added at once, because the next entry's SaveOne reads these results as `done`.
    save.results.push_back(std::move(result));
  }
  return CloudError::Ok();
}

// Takes the write lock here. A failure to begin shows only in Add(), which passes the error on to
// the save.
SqliteStore::SaveBatch::SaveBatch(SqliteStore& store)
    : store_(store), tx_(std::make_unique<Transaction>(store, true)) {}

SqliteStore::SaveBatch::~SaveBatch() = default;

// A save that already failed keeps its own error; the others get `message`.
void SqliteStore::SaveBatch::FailAll(const std::string& message) {
  for (auto* save : saves_) {
    save->results.clear();
    if (!save->error) save->error = Fail(Code::Server, message);
  }
}

void SqliteStore::SaveBatch::Add(SaveRequest& save) {
  // Listed before the check below, so FailAll() reaches this save as well.
  saves_.push_back(&save);
  save.results.clear();
  if (!tx_->ok() || broken_) return FailAll(tx_->ok() ? "the transaction has ended" : tx_->error());
  store_.Prepare("SAVEPOINT save")->Step();
  save.error = store_.SaveEntries(save);
  if (!save.error) {
    store_.Prepare("RELEASE save")->Step();
    return;
  }
  // If the third entry failed, the results of the first two are still here, though their writes
  // are undone.
  save.results.clear();
  // A full disk or an I/O error ends the whole transaction: nothing of this commit stands.
  if (sqlite3_get_autocommit(store_.db_)) {
    // Saves that had succeeded earlier in the batch lost their rows too, so they fail as well, and
    // later calls to Add() and Commit() write nothing.
    broken_ = true;
    return FailAll(save.error.message);
  }
  // ROLLBACK TO undoes the writes but keeps the savepoint open; the RELEASE after it removes it,
  // so the next save does not nest inside.
  store_.Prepare("ROLLBACK TO save")->Step();
  store_.Prepare("RELEASE save")->Step();
}

void SqliteStore::SaveBatch::Commit() {
  if (!tx_->ok() || broken_) return;
  if (!tx_->Commit()) FailAll(tx_->error());
}

CloudError SqliteStore::Save(const Caller& caller, std::vector<SaveEntry> entries,
                             std::vector<SaveResult>& results, const std::string& writeId) {
  SaveRequest save{caller, std::move(entries), {}, {}, writeId};
  {
    // The inner scope ends the transaction before the outcome is handed out, while `save` outlives
    // the batch that points to it.
    SaveBatch batch(*this);
    batch.Add(save);
    batch.Commit();
  }
  results = std::move(save.results);
  return save.error;
}

CloudError SqliteStore::Delete(const Caller& caller, const std::string& className,
                               const std::string& objectId) {
  Transaction tx(*this, true);
  if (!tx.ok()) return Fail(Code::Server, tx.error());
  std::string userId;
  if (auto e = Resolve(caller, userId)) return e;
  const ClassSchema* schema = Schema(className);
  if (!schema) return Fail(Code::NotFound, "no class \"" + className + "\"");
  if (!caller.master && !PermissionAllows(schema->permissions, "delete", userId)) {
    return Fail(Code::AccessDenied,
                "Permission denied for action delete on class " + className + ".");
  }
  auto st = Prepare("DELETE FROM cloud_object WHERE id = ? AND class = ?");
  st->Bind(objectId).Bind(className);
  if (st->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  // Deleting nothing is no error to SQLite, so the count of changed rows tells a missing object,
  // or one of another class.
  if (sqlite3_changes(db_) == 0) return Fail(Code::NotFound, "Object not found.");
  if (!tx.Commit()) return Fail(Code::Server, tx.error());
  return CloudError::Ok();
}

}  // namespace pa::cloud
