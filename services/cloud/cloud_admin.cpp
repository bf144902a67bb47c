/*
 * Runs operator commands against the cloud data with full rights, on either of two backends behind
 * one interface. One implementation works on the SQLite store in-process; the other sends REST
 * requests through an asynchronous client and pumps it until the answer is in. The commands for
 * versions, bosses, points and rankings are written once on top of the virtual Find, Get, Create
 * and Update, so they take the same steps on both. A CloudError tests true when it holds an error,
 * so each `if (auto e = ...)` stops at the first failure; steps already done are not undone.
 */
#include "services/cloud/cloud_admin.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/display_name.h"
#include "services/cloud/cloud_checks.h"
#include "services/cloud/game_schema.h"
#include "services/cloud/parse_backend.h"
#include "services/cloud/push_queue.h"
#include "services/cloud/sqlite_backend.h"
#include "services/cloud/sqlite_store.h"

#ifndef PA_GAME_VERSION
#error "PA_GAME_VERSION must name the build's version"
#endif

namespace pa::cloud {
namespace {

using Code = CloudError::Code;

// The game reads a boss's numbers as 32-bit integers.
constexpr std::int64_t kMaxBossNumber = 2147483647;
// The most Zonbi points the game lets a player hold.
constexpr std::int64_t kMaxZonbiPoints = 100000000;

// For records that clients read and operators change, such as "version": public write is left at
// its default.
CloudAcl PublicRead() {
  CloudAcl acl;
  acl.publicRead = true;
  return acl;
}

// Bosses are read by every signed-in player and lose hit points to them; the class
// permissions keep anonymous callers out.
CloudAcl SharedByPlayers() {
  CloudAcl acl;
  acl.publicRead = true;
  acl.publicWrite = true;
  return acl;
}

// Works directly on the database file. The caller value passed to the store is the same in each
// method and is no player's session, which is how rows are reached whatever their access control.
class EmbeddedAdmin final : public CloudAdmin {
 public:
  EmbeddedAdmin(std::unique_ptr<SqliteStore> store, std::string path)
      : store_(std::move(store)), path_(std::move(path)) {}

  // Stops at the first class the store refuses; the classes before it stay defined.
  CloudError Init() override {
    for (const auto& schema : GameClasses()) {
      if (auto e = store_->DefineClass(schema)) return e;
    }
    return CloudError::Ok();
  }
  CloudError Create(const std::string& className, const Json& fields, const CloudAcl& acl,
                    std::string& objectId) override {
    // Checked before the store is touched, so one bad field means nothing is written.
    if (auto e = CheckFields(fields)) return e;
    // The empty object id marks a new object; the id it was given comes back in the save result.
    SaveEntry entry{className, "", fields, {}, acl, {}, false};
    std::vector<SaveResult> results;
    if (auto e = store_->Save({"", true}, {entry}, results)) return e;
    // One entry was saved, so one result is expected; at() throws instead of reading past the end
    // if there is none.
    objectId = results.at(0).objectId;
    return CloudError::Ok();
  }
  CloudError Update(const std::string& className, const std::string& objectId,
                    const Json& fields) override {
    if (auto e = CheckFields(fields)) return e;
    // With an object id the entry changes an existing object. It carries no ACL, unlike the entry
    // in Create.
    SaveEntry entry{className, objectId, fields, {}, std::nullopt, {}, false};
    std::vector<SaveResult> results;
    return store_->Save({"", true}, {entry}, results);
  }
  CloudError Find(const CloudQuery& query, std::vector<Json>& rows) override {
    std::vector<StoredRow> stored;
    auto error = store_->Find({"", true}, query, stored);
    // Replaces whatever the caller's list held, also when the query failed, so old rows are not
    // taken for an answer.
    rows.clear();
    for (const auto& row : stored)
      rows.push_back(row.ToJson());
    return error;
  }
  CloudError Get(const std::string& className, const std::string& objectId, Json& row) override {
    StoredRow stored;
    if (auto e = store_->Get({"", true}, className, objectId, stored)) return e;
    row = stored.ToJson();
    return CloudError::Ok();
  }
  // Success means the notification is stored in the queue, not that a client has seen it.
  CloudError SendPush(const std::string& text) override {
    std::string error;
    auto queue = PushQueue::Open(path_, error);
    // A queue that did not open is not appended to, and either failure leaves its reason in
    // `error`.
    if (!queue || !queue->Append(Json{{"alert", text}}.dump(), error))
      return CloudError::Make(Code::Server, "notification not stored: " + error);
    return CloudError::Ok();
  }

 private:
  // Decoding serves only as a check here; the JSON itself is what gets saved. For example,
  // {"list": [1, 2]} has a valid key, but an array decodes to nothing, so the call ends in
  // InvalidInput with `bad value of "list"`.
  static CloudError CheckFields(const Json& fields) {
    for (const auto& [key, value] : fields.items()) {
      if (auto e = CheckKey(key)) return e;
      auto decoded = DecodeValue(value);
      if (!decoded) return CloudError::Make(Code::InvalidInput, "bad value of \"" + key + "\"");
      if (auto e = CheckValue(key, *decoded)) return e;
    }
    return CloudError::Ok();
  }
  std::unique_ptr<SqliteStore> store_;
  // The database file, kept because SendPush opens the push queue on it separately from the store.
  std::string path_;
};

// Makes a client that answers through callbacks look synchronous: a request is started, then
// PumpUntil drives the client until the callback has set `finished`.
class ParseAdmin final : public CloudAdmin {
 public:
  explicit ParseAdmin(std::unique_ptr<ParseCloudBackend> client) : client_(std::move(client)) {}

  CloudError Init() override {
    for (const auto& schema : GameClasses()) {
      if (auto e = InitClass(schema)) return e;
    }
    return CloudError::Ok();
  }
  CloudError Create(const std::string& className, const Json& fields, const CloudAcl& acl,
                    std::string& objectId) override {
    // The name becomes part of the request path; limited to letters, digits and underscores, it
    // cannot add a segment or a query.
    if (auto e = CheckClassName(className)) return e;
    Json body = fields;
    // In the REST form the access control travels inside the object, so the fields are copied and
    // the ACL is added to the copy.
    body["ACL"] = EncodeAcl(acl);
    Json answer;
    if (auto e = Call("POST", "/classes/" + className, body, answer)) return e;
    objectId = answer.value("objectId", "");
    // Without an id the caller could not address the new object, so such an answer counts as a
    // failure.
    if (objectId.empty()) return CloudError::Make(Code::BadResponse, "no object id in answer");
    return CloudError::Ok();
  }
  CloudError Update(const std::string& className, const std::string& objectId,
                    const Json& fields) override {
    if (auto e = CheckClassName(className)) return e;
    // A valid name may not start with a digit, but an object id may. The "x" in front meets that
    // rule and leaves the rest to be checked: "7aBc" passes as "x7aBc", while "a/b" fails on the
    // slash and never reaches the path.
    if (!IsValidName("x" + objectId)) {
      return CloudError::Make(Code::InvalidInput, "malformed object id");
    }
    Json answer;
    return Call("PUT", "/classes/" + className + "/" + objectId, fields, answer);
  }
  CloudError Find(const CloudQuery& query, std::vector<Json>& rows) override {
    CloudError result;
    bool finished = false;
    client_->Find(query, [&](const CloudError& e, std::vector<CloudObjectPtr> objects) {
      result = e;
      for (const auto& o : objects)
        rows.push_back(ToJson(*o));
      finished = true;
    });
    if (!PumpUntil(finished)) return CloudError::Make(Code::Network, "no answer in time");
    return result;
  }
  CloudError Get(const std::string& className, const std::string& objectId, Json& row) override {
    if (auto e = CheckClassName(className)) return e;
    if (!IsValidName("x" + objectId)) {
      return CloudError::Make(Code::InvalidInput, "malformed object id");
    }
    return Call("GET", "/classes/" + className + "/" + objectId, Json(), row);
  }
  // Parse Server sends through its push adapter (FCM, APNs); without one it refuses, and the
  // refusal is what the operator sees.
  CloudError SendPush(const std::string& text) override {
    Json answer;
    // An empty `where` puts no condition on the installations, so the push goes to all of them.
    return Call("POST", "/push", Json{{"where", Json::object()}, {"data", {{"alert", text}}}},
                answer);
  }

 private:
  // Gives a client object the shape of a stored row. The id is held apart from the fields, and the
  // shared commands look for it under "objectId", so it is added here, last, and wins over a field
  // of that name.
  static Json ToJson(const CloudObject& o) {
    Json row = Json::object();
    for (const auto& [key, value] : o.fields())
      row[key] = EncodeValue(value);
    row["objectId"] = o.objectId();
    return row;
  }
  // Takes the flag by reference because the callback changes it during the loop. The steady clock
  // keeps the 60 seconds independent of changes to the system time. The flag is tested again after
  // Pump so that an answer just delivered does not cost another wait, and it is the flag that is
  // returned, so an answer in the last round counts even past the deadline.
  bool PumpUntil(const bool& finished) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!finished && std::chrono::steady_clock::now() < deadline) {
      client_->Pump();
      if (!finished) client_->Wait(20);
    }
    return finished;
  }
  // `answer` is set on an error too, to whatever JSON came with it. A timeout does not tell
  // whether the server carried out the request.
  CloudError Call(const std::string& method, const std::string& path, const Json& body,
                  Json& answer) {
    CloudError result;
    bool finished = false;
    client_->Call(method, path, body, [&](const CloudError& e, const Json& json) {
      result = e;
      answer = json;
      finished = true;
    });
    if (!PumpUntil(finished)) return CloudError::Make(Code::Network, "no answer in time");
    return result;
  }
  // Reads the class's schema from the server first, then creates the class or updates it.
  CloudError InitClass(const ClassSchema& schema) {
    Json fields = Json::object();
    for (const auto& f : schema.fields) {
      Json field = {{"type", f.type}};
      // A pointer field has to name the class it points to; other types have no such key.
      if (f.type == "Pointer") field["targetClass"] = f.targetClass;
      fields[f.key] = field;
    }
    Json current;
    CloudError got = Call("GET", "/schemas/" + schema.name, Json(), current);
    // A missing class is recognised by its code or by its message text, and is the one error that
    // leads on to creation. Others, such as a lost connection, say nothing about the class and are
    // returned.
    if (got && got.message.find("does not exist") == std::string::npos &&
        got.code != Code::NotFound) {
      return got;
    }
    // An error that got this far means the class does not exist.
    if (got) {
      Json body = {{"className", schema.name},
                   {"fields", fields},
                   {"classLevelPermissions", schema.permissions}};
      // An index is named after its key and direction: "level" gives "level_1" with {"level": 1},
      // ascending. Indexes are sent with the creation; the update further down sends permissions
      // and fields.
      Json indexes = Json::object();
      for (const auto& key : schema.indexedKeys)
        indexes[key + "_1"] = {{key, 1}};
      if (!indexes.empty()) body["indexes"] = indexes;
      Json answer;
      return Call("POST", "/schemas/" + schema.name, body, answer);
    }
    // The class exists: add missing keys, set the permissions as they should be.
    Json missing = Json::object();
    for (const auto& [key, field] : fields.items()) {
      // Compared by name alone: a key the server already has is left out, whatever its type there,
      // because Parse Server refuses to add a field that exists.
      if (!current["fields"].contains(key)) missing[key] = field;
    }
    Json body = {{"className", schema.name}, {"classLevelPermissions", schema.permissions}};
    if (!missing.empty()) body["fields"] = missing;
    Json answer;
    return Call("PUT", "/schemas/" + schema.name, body, answer);
  }

  std::unique_ptr<ParseCloudBackend> client_;
};

}  // namespace

// An existing folder is no error, so this opens an old database as well as making a new one.
std::unique_ptr<CloudAdmin> CloudAdmin::Embedded(const std::string& dataDir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (ec) {
    error = "cannot create " + dataDir + ": " + ec.message();
    return nullptr;
  }
  // The embedded backend's own file name, so operator and game work on the same database.
  std::string path = (std::filesystem::path(dataDir) / SqliteCloudBackend::kFileName).string();
  auto store = SqliteStore::Open(path, error);
  if (!store) return nullptr;
  // Failure is read from this string, not from a return value, so it must start empty; the
  // caller's `error` might already hold text.
  std::string seedError;
  store->SeedOnce(PA_GAME_VERSION, seedError);
  if (!seedError.empty()) {
    error = seedError;
    return nullptr;
  }
  return std::make_unique<EmbeddedAdmin>(std::move(store), path);
}

std::unique_ptr<CloudAdmin> CloudAdmin::Parse(const std::string& serverUrl,
                                              const std::string& applicationId,
                                              const std::string& masterKey, std::string& error) {
  // Refused early, since the commands rely on the full rights that the master key gives.
  if (masterKey.empty()) {
    error = "the master key is empty";
    return nullptr;
  }
  ParseCloudBackend::Settings settings;
  settings.serverUrl = serverUrl;
  settings.applicationId = applicationId;
  settings.masterKey = masterKey;
  auto client = ParseCloudBackend::Create(settings, error);
  if (!client) return nullptr;
  return std::make_unique<ParseAdmin>(std::move(client));
}

// Updates the first record found, the same one GetVersion reads, and creates one only when there
// is none, so repeated calls do not add records. A rate of 0 is accepted.
CloudError CloudAdmin::SetVersion(const std::string& android, const std::string& ios, int expRate) {
  if (expRate < 0) return CloudError::Make(Code::InvalidInput, "the rate must not be negative");
  Json fields = {{"android", android}, {"ios", ios}, {"exp", expRate}};
  std::vector<Json> rows;
  if (auto e = Find(CloudQuery("version"), rows)) return e;
  if (rows.empty()) {
    std::string id;
    return Create("version", fields, PublicRead(), id);
  }
  return Update("version", rows.front().value("objectId", ""), fields);
}

CloudError CloudAdmin::GetVersion(Json& row) {
  std::vector<Json> rows;
  if (auto e = Find(CloudQuery("version"), rows)) return e;
  if (rows.empty()) return CloudError::Make(Code::NotFound, "no \"version\" record");
  row = rows.front();
  return CloudError::Ok();
}

CloudError CloudAdmin::CreateBoss(std::int64_t hp, std::int64_t vit, std::int64_t enemyId,
                                  std::string& objectId) {
  if (hp < 0 || vit < 0 || hp > kMaxBossNumber || vit > kMaxBossNumber || enemyId < 0 ||
      enemyId > 9999) {
    // The limits are written out in this text, so a change to kMaxBossNumber has to be made here
    // too, and likewise in RefillBoss.
    return CloudError::Make(Code::InvalidInput,
                            "hp and vit are 0 to 2147483647; enemyid is 0 to 9999");
  }
  // The maximum the Event screens measure the boss by: what it starts with (at least 1).
  return Create(
      "eventboss",
      {{"hp", hp}, {"vit", vit}, {"enemyid", enemyId}, {"maxhp", std::max<std::int64_t>(hp, 1)}},
      SharedByPlayers(), objectId);
}

CloudError CloudAdmin::ListBosses(std::vector<Json>& rows) {
  // Bosses beyond the largest page are not listed.
  return Find(CloudQuery("eventboss").Limit(CloudQuery::kMaxLimit), rows);
}

CloudError CloudAdmin::RefillBoss(const std::string& objectId, std::int64_t hp) {
  if (hp < 0 || hp > kMaxBossNumber) {
    return CloudError::Make(Code::InvalidInput, "hp is 0 to 2147483647");
  }
  // Ending a boss (0) keeps the maximum it was fought at.
  Json fields = {{"hp", hp}};
  // Refilling a boss of maximum 1000 with 300 makes both numbers 300, so it counts as full again;
  // with 0 the maximum stays 1000.
  if (hp > 0) fields["maxhp"] = hp;
  return Update("eventboss", objectId, fields);
}

// Goes from display name to user name to the Zonbi record, which is stored under the user name.
// Display names can repeat, so anything but exactly one match is refused instead of changing the
// wrong player's points.
CloudError CloudAdmin::SetZonbiPoints(const std::string& playerName, std::int64_t points) {
  if (points < 0 || points > kMaxZonbiPoints)
    return CloudError::Make(Code::InvalidInput, "points are 0 to 100000000");
  std::vector<Json> players;
  if (auto e = Find(CloudQuery("player").WhereEqualTo("playerName", playerName), players)) return e;
  if (players.size() != 1 || !players[0].contains("userName"))
    return CloudError::Make(Code::NotFound, players.empty() ? "no player of that name"
                                                            : "several players of that name");
  std::vector<Json> records;
  const std::string userName = players[0]["userName"].get<std::string>();
  if (auto e = Find(CloudQuery("zonbi").WhereEqualTo("userName", userName), records)) return e;
  if (records.empty())
    return CloudError::Make(Code::NotFound, "the player has no Zonbi record yet");
  return Update("zonbi", records[0].value("objectId", ""), {{"point", points}});
}

CloudError CloudAdmin::Rank(std::vector<Json>& rows) {
  return Find(CloudQuery("player").OrderByDescending("level").Limit(10), rows);
}

CloudError CloudAdmin::ListPlayers(std::vector<Json>& rows) {
  return Find(CloudQuery("player").OrderByDescending("level").Limit(CloudQuery::kMaxLimit), rows);
}

// Reads the items one at a time, up to seven Get calls for each player found.
CloudError CloudAdmin::ShowPlayer(const std::string& playerName, std::vector<Json>& players) {
  if (auto e = Find(CloudQuery("player").WhereEqualTo("playerName", playerName), players)) return e;
  for (Json& player : players) {
    Json items = Json::array();
    for (int slot = 0; slot < 7; ++slot) {
      const Json pointer = player.value("item" + std::to_string(slot), Json());
      Json item;
      // A slot without a usable pointer and an item that cannot be read are treated alike, so one
      // lost item does not fail the whole listing.
      if (!pointer.is_object() || !pointer.contains("objectId") ||
          Get("item", pointer.value("objectId", ""), item)) {
        // A failed Get may have left an error's JSON in `item`.
        item = Json();
      }
      // Added for empty slots too, which keeps the array index equal to the slot number.
      items.push_back(item);
    }
    player["items"] = items;
  }
  return CloudError::Ok();
}

// Rank 3 at level 45 gives " 3.  Lv  45  " and then the name. The widest int and 64-bit level need
// under 40 characters, so 64 are enough; the name is appended outside the buffer and may have any
// length.
std::string RankLine(int rank, std::int64_t level, const std::string& playerName) {
  char head[64];
  std::snprintf(head, sizeof head, "%2d.  Lv %3lld  ", rank, static_cast<long long>(level));
  return head + TerminalText(playerName);
}

std::string TerminalText(std::string_view text) {
  std::string out;
  char escaped[16];
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    char32_t code = 0;
    if (!NextCodePoint(text, at, code)) {
      // On a failed decode `at` still points to the bad byte, so one byte is printed and stepped
      // over, and decoding resumes behind it. The cast keeps bytes from 80 up from being
      // sign-extended into eight digits.
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[at]));
      out += escaped;
      ++at;
    } else if (IsControlOrFormat(code)) {
      std::snprintf(escaped, sizeof escaped, "\\u{%04X}", static_cast<unsigned>(code));
      out += escaped;
    } else if (code == U'\\') {
      out += "\\\\";
    } else {
      // Copies the character's original bytes, from `start` to where the decoder moved `at`.
      out.append(text.substr(start, at - start));
    }
  }
  return out;
}

}  // namespace pa::cloud
