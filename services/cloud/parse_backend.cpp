#include "services/cloud/parse_backend.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "platform/access/cloud_object_access.h"
#include "platform/url_escape.h"
#include "services/cloud/cloud_checks.h"
#include "services/cloud/crypto.h"
#include "services/cloud/save_plan.h"

namespace pa {
namespace {

using cloud::Json;
using Code = CloudError::Code;

CloudError Fail(Code code, std::string message) {
  return CloudError::Make(code, std::move(message));
}

void Logged(const char* what, const CloudError& error) {
  if (error) spdlog::warn("cloud: {} failed: {}", what, error.message);
}

// Parse's answer to a request id it has already seen.
constexpr int kDuplicateRequest = 159;

// Ids are put into request paths without escaping, so only 1 to 64 ASCII letters and digits pass;
// a slash or question mark would change which address is asked.
bool IsObjectId(const std::string& id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// Parse's error codes, as far as a caller can act on them.
CloudError FromParse(long status, const Json& answer) {
  int code = answer.is_object() && answer.contains("code") && answer["code"].is_number_integer()
                 ? answer["code"].get<int>()
                 : 0;
  std::string message;
  if (answer.is_object()) {
    if (answer.contains("error") && answer["error"].is_string()) {
      message = answer["error"].get<std::string>();
    } else if (answer.contains("message") && answer["message"].is_string()) {
      message = answer["message"].get<std::string>();
    }
  }
  if (message.empty()) message = "HTTP " + std::to_string(status);
  message = message.substr(0, 300);
  switch (code) {
    case 101:
      // Also an object the caller may not see; a class refused as a whole says so.
      if (message.find("Permission denied") != std::string::npos) {
        return Fail(Code::AccessDenied, message);
      }
      return Fail(Code::NotFound, message);
    case 202:
    case 203:
      return Fail(Code::UsernameTaken, message);
    case 209:
      return Fail(Code::NotSignedIn, message);
    case 119:
    case 116:
      return Fail(Code::AccessDenied, message);
    case 102:
    case 103:
    case 105:
    case 106:
    case 107:
    case 111:
    case 142:  // a cloud-code rule refused the value
    case 200:
    case 201:
      return Fail(Code::InvalidInput, message);
    default:
      break;
  }
  if (status == 429) return Fail(Code::TooManyAttempts, message);
  if (status == 401 || status == 403) return Fail(Code::AccessDenied, message);
  if (status == 404) return Fail(Code::NotFound, message);
  return Fail(Code::Server, message);
}

// The start of a refusal that is not JSON (a proxy's or the web server's page), for the log.
// Successful answers are never quoted: they may carry a session token.
std::string ErrorPage(long status, const std::string& body) {
  if (status < 400 || body.empty()) return {};
  std::string shown;
  // Control and non-ASCII bytes become spaces, so a quoted page stays on one log line; at most 120
  // bytes are shown.
  for (char c : body.substr(0, 120))
    shown += (c >= 0x20 && c < 0x7f) ? c : ' ';
  return ": " + shown;
}

// Shapes 32 random hex digits as a version 4 UUID: digit 12 is fixed at 4 and digit 16 must be 8,
// 9, a or b. The character's code picks which: "a" is 97, 97 % 4 is 1, giving "9".
std::string RandomUuid() {
  std::string hex = cloud::RandomToken().substr(0, 32);
  hex[12] = '4';
  hex[16] = "89ab"[hex[16] % 4];
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

// Gathers the conditions into one slot per key. An equality alone stays a plain value; together
// with a greater-than on the same key it becomes an object, such as {"$eq": 20, "$gt": 10}.
Json WhereJson(const CloudQuery& query) {
  Json where = Json::object();
  for (const auto& c : query.conditions()) {
    Json value = cloud::EncodeValue(c.value);
    Json& slot = where[c.key];
    if (c.op == CloudQuery::Op::EqualTo) {
      if (slot.is_null()) {
        slot = value;
      } else {
        if (!slot.is_object()) slot = Json{{"$eq", slot}};
        slot["$eq"] = value;
      }
    } else {
      // A plain value stored by an earlier equality has to be wrapped first, because "$gt" can
      // only be added to an object.
      if (!slot.is_null() && !slot.is_object()) slot = Json{{"$eq", slot}};
      slot["$gt"] = value;
    }
  }
  return where;
}

// With validation on, an answer must fit what was asked: no more rows than the limit, and
// every row satisfying every condition on the keys it carries.
bool RowFits(const CloudQuery& query, const CloudObject& row) {
  for (const auto& c : query.conditions()) {
    // A row that lacks a key named in a condition does not fit.
    if (!row.Has(c.key)) return false;
    const CloudValue& v = row.Get(c.key);
    bool numeric =
        std::holds_alternative<std::int64_t>(c.value) || std::holds_alternative<double>(c.value);
    // Numbers are compared as doubles whichever kind either side has, so an integer 5 satisfies a
    // condition on 5.0. Greater-than is strict: 10 does not satisfy "above 10".
    if (numeric) {
      if (!std::holds_alternative<std::int64_t>(v) && !std::holds_alternative<double>(v)) {
        return false;
      }
      double want = std::holds_alternative<double>(c.value)
                        ? std::get<double>(c.value)
                        : static_cast<double>(std::get<std::int64_t>(c.value));
      double have = row.GetFloat(c.key);
      if (c.op == CloudQuery::Op::EqualTo ? have != want : !(have > want)) return false;
    } else if (c.op == CloudQuery::Op::EqualTo) {
      if (v != c.value) return false;
    } else if (auto* s = std::get_if<std::string>(&v)) {
      if (!(*s > std::get<std::string>(c.value))) return false;
    }
  }
  return true;
}

}  // namespace

// State of one save, shared by the callbacks of all its requests and kept alive by them. The round
// and results lists run parallel to plan.entries, pending counts the unanswered requests of the
// current round, and error keeps the first failure.
struct ParseCloudBackend::SaveRun {
  cloud::SavePlan plan;
  std::vector<int> round;  // round of each entry
  std::vector<cloud::SaveResult> results;
  int current = 0;
  int lastRound = 0;
  int pending = 0;
  CloudError error;
  DoneCallback done;
};

std::unique_ptr<ParseCloudBackend> ParseCloudBackend::Create(Settings settings,
                                                             std::string& error) {
  // Paths given to Send begin with a slash, so trailing ones are removed here. An address that is
  // only a scheme shrinks to "http:" and then fails the prefix test below.
  while (!settings.serverUrl.empty() && settings.serverUrl.back() == '/') {
    settings.serverUrl.pop_back();
  }
  if (!settings.serverUrl.starts_with("http://") && !settings.serverUrl.starts_with("https://")) {
    error = "the Parse server URL must start with http:// or https://";
    return nullptr;
  }
  if (settings.applicationId.empty()) {
    error = "the Parse application id is missing";
    return nullptr;
  }
  // These values are joined into header lines, where a line break would end the header and begin
  // another.
  for (const std::string* v : {&settings.applicationId, &settings.clientKey, &settings.masterKey}) {
    if (v->find_first_of("\r\n") != std::string::npos) {
      error = "a Parse key holds a line break";
      return nullptr;
    }
  }
  if (settings.serverUrl.starts_with("http://") &&
      settings.serverUrl.find("://127.0.0.1") == std::string::npos &&
      settings.serverUrl.find("://localhost") == std::string::npos &&
      settings.serverUrl.find("://[::1]") == std::string::npos) {
    spdlog::warn("cloud: {} is not encrypted; use https outside this machine", settings.serverUrl);
  }
  return std::unique_ptr<ParseCloudBackend>(new ParseCloudBackend(std::move(settings)));
}

// The installation id is drawn anew for each backend object and goes out with each request and
// with the push registration.
ParseCloudBackend::ParseCloudBackend(Settings settings)
    : settings_(std::move(settings)),
      http_({settings_.connectTimeoutMs, settings_.requestTimeoutMs}),
      installationId_(RandomUuid()) {}

ParseCloudBackend::~ParseCloudBackend() = default;

// Both tests are needed: an answer can have left the HTTP client while its callback still waits in
// completions_.
bool ParseCloudBackend::Idle() const {
  return http_.Idle() && completions_.Empty();
}

void ParseCloudBackend::Pump() {
  // Completions that arrived during the previous Pump are delivered now, so an answer is
  // never delivered in the frame of its call.
  completions_.Pump();
  // Registration starts in the first Pump that finds a registration handler. The flag is set
  // before the request, so a failed attempt is reported to the handlers and not repeated.
  if (!registrationStarted_ && push_.HasRegistrationHandlers()) {
    registrationStarted_ = true;
    RegisterInstallation();
  }
  http_.Poll();
}

// Sends one request and gives `done` the outcome with the parsed JSON. `done` runs while the HTTP
// client is being polled, so callers pass the user's callback on through Deliver. `body` is turned
// to text here and need not outlive the call; null sends none.
void ParseCloudBackend::Send(const std::string& method, const std::string& path, const Json* body,
                             bool mayRetry, RawCallback done, const std::string& requestId) {
  cloud::HttpClient::Request request;
  request.method = method;
  request.url = settings_.serverUrl + path;
  request.headers = {"X-Parse-Application-Id: " + settings_.applicationId,
                     "X-Parse-Installation-Id: " + installationId_, "Accept: application/json"};
  if (!settings_.clientKey.empty()) {
    request.headers.push_back("X-Parse-Client-Key: " + settings_.clientKey);
  }
  if (!settings_.masterKey.empty()) {
    request.headers.push_back("X-Parse-Master-Key: " + settings_.masterKey);
  }
  // Signing in must not carry the previous session: once that one has ended elsewhere the
  // server would refuse the new log-in for it.
  bool signingIn = method == "POST" && (path == "/login" || path == "/users");
  if (!sessionToken_.empty() && !signingIn) {
    request.headers.push_back("X-Parse-Session-Token: " + sessionToken_);
  }
  if (!requestId.empty()) request.headers.push_back("X-Parse-Request-Id: " + requestId);
  if (body) {
    request.headers.push_back("Content-Type: application/json");
    // Invalid UTF-8 in a string is written as the replacement character; the default handling
    // would throw.
    request.body = body->dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  ++requests_;
  // Copied before the request is moved away below. A null pointer means no second attempt.
  auto retry = mayRetry ? std::make_shared<cloud::HttpClient::Request>(request) : nullptr;
  http_.Send(std::move(request), [this, retry, done = std::move(done)](
                                     cloud::HttpClient::Response response) mutable {
    if (response.status == 0) {
      // A read that never got an answer is safe to ask again, once. A write is not: it may
      // have been applied (a decrement would then count twice).
      if (retry && !response.timedOut) {
        ++requests_;
        // This inner handler has no retry branch of its own, so a read costs two requests at most.
        // Moving `done` into it is fine because the outer handler returns right after.
        http_.Send(*retry, [done = std::move(done)](cloud::HttpClient::Response second) {
          if (second.status == 0) {
            done(Fail(Code::Network, "no answer from the Parse server: " + second.error), Json());
            return;
          }
          auto json = Json::parse(second.body, nullptr, false);
          if (json.is_discarded() || !json.is_object()) {
            done(Fail(Code::BadResponse, "malformed answer from the Parse server (HTTP " +
                                             std::to_string(second.status) + ")"),
                 Json());
          } else if (second.status >= 400) {
            done(FromParse(second.status, json), json);
          } else {
            done(CloudError::Ok(), json);
          }
        });
        return;
      }
      done(Fail(Code::Network, (response.timedOut ? "the Parse server did not answer in time: "
                                                  : "no answer from the Parse server: ") +
                                   response.error),
           Json());
      return;
    }
    // Parsing without exceptions yields a discarded value for bad text. This test comes before the
    // status test, so a proxy's HTML page with status 502 ends as BadResponse, not Server.
    auto json = Json::parse(response.body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
      done(Fail(Code::BadResponse, "malformed answer from the Parse server (HTTP " +
                                       std::to_string(response.status) + ")" +
                                       ErrorPage(response.status, response.body)),
           Json());
      return;
    }
    if (response.status >= 400) {
      // The JSON goes along with the error because a save looks in it for the code of a repeated
      // request.
      done(FromParse(response.status, json), json);
      return;
    }
    done(CloudError::Ok(), json);
  });
}

void ParseCloudBackend::Call(const std::string& method, const std::string& path, const Json& body,
                             RawCallback done) {
  // For GET the body argument is ignored, and GET is also the only method allowed a second
  // attempt.
  const Json* payload = method == "GET" ? nullptr : &body;
  Send(method, path, payload, method == "GET",
       [this, done = std::move(done)](const CloudError& error, const Json& json) {
         Deliver([error, json, done] { done(error, json); });
       });
}

void ParseCloudBackend::SignUp(const std::string& userName, const std::string& password,
                               DoneCallback done) {
  StartSession("sign-up", "/users", userName, password, std::move(done));
}

void ParseCloudBackend::LogIn(const std::string& userName, const std::string& password,
                              DoneCallback done) {
  StartSession("log-in", "/login", userName, password, std::move(done));
}

// Sign-up and log-in both answer with the user's id and a new session.
void ParseCloudBackend::StartSession(const char* what, const std::string& path,
                                     const std::string& userName, const std::string& password,
                                     DoneCallback done) {
  if (auto e = cloud::CheckCredentials(userName, password)) {
    Deliver([what, e, done] {
      Logged(what, e);
      if (done) done(e);
    });
    return;
  }
  const bool logIn = path == "/login";
  // In the body, not the query string, so the password never lands in a server's access log.
  Json body = {{"username", userName}, {"password", password}};
  Send("POST", path, &body, false,
       [this, what, logIn, userName, done = std::move(done)](CloudError error, const Json& json) {
         CloudUser user;
         std::string token;
         if (!error) {
           if (!json.contains("objectId") || !json["objectId"].is_string() ||
               !json.contains("sessionToken") || !json["sessionToken"].is_string()) {
             error = Fail(Code::BadResponse,
                          std::string(what) + " answer lacks the user's id or session");
           } else if (logIn && validation_ && json.value("username", "") != userName) {
             error = Fail(Code::BadResponse, "log-in answer is for another user");
           } else {
             user = {json["objectId"].get<std::string>(), userName};
             token = json["sessionToken"].get<std::string>();
           }
         }
         if (logIn && error.code == Code::NotFound) {
           // Parse Server's lock-out answers as an unknown object, in these words.
           const bool locked = error.message.find("account is locked") != std::string::npos;
           error.code = locked ? Code::TooManyAttempts : Code::InvalidLogin;
         }
         Deliver([this, what, error, user, token, done] {
           Logged(what, error);
           if (!error) {
             user_ = user;
             sessionToken_ = token;
           }
           if (done) done(error);
         });
       });
}

void ParseCloudBackend::LogOut(DoneCallback done) {
  if (sessionToken_.empty()) {
    Deliver([done] {
      CloudError e = Fail(Code::NotSignedIn, "nobody is logged in");
      Logged("log-out", e);
      if (done) done(e);
    });
    return;
  }
  // Remembers which session this log-out belongs to, since a new log-in may finish before the
  // answer comes.
  std::string token = sessionToken_;
  Json body = Json::object();
  Send("POST", "/logout", &body, false,
       [this, token, done = std::move(done)](const CloudError& error, const Json&) {
         Deliver([this, token, error, done] {
           Logged("log-out", error);
           // Clears the user only if that same session is still current; a newer one stays. The
           // local session ends even when the server answered with an error.
           if (sessionToken_ == token) {
             user_.reset();
             sessionToken_.clear();
           }
           if (done) done(error);
         });
       });
}

void ParseCloudBackend::Find(const CloudQuery& query, FindCallback done) {
  if (auto e = cloud::CheckQuery(query)) {
    Deliver([e, done] {
      Logged("query", e);
      if (done) done(e, {});
    });
    return;
  }
  std::string path = "/classes/" + query.className();
  // The first parameter present takes "?" and later ones "&": conditions with a limit give
  // ?where=...&limit=10, a limit alone gives ?limit=10.
  std::string sep = "?";
  if (!query.conditions().empty()) {
    path += sep + "where=" + UrlEscape(WhereJson(query).dump());
    sep = "&";
  }
  if (query.orderDescending()) {
    // The object id as second key gives rows with equal values a fixed order, so two players of
    // level 50 do not swap places between queries.
    path += sep + "order=" + UrlEscape("-" + *query.orderDescending() + ",-objectId");
    sep = "&";
  }
  if (query.limit()) path += sep + "limit=" + std::to_string(*query.limit());
  Send("GET", path, nullptr, true,
       [this, query, done = std::move(done)](CloudError error, const Json& json) {
         std::vector<CloudObjectPtr> objects;
         if (!error) {
           auto results = json.find("results");
           if (results == json.end() || !results->is_array()) {
             error = Fail(Code::BadResponse, "query answer has no results");
           } else {
             // One malformed or unfitting row rejects the whole answer: the loop stops, and the
             // objects already gathered are cleared below.
             for (const auto& row : *results) {
               auto object = CloudObject::Create(query.className());
               if (!row.is_object() || !row.contains("objectId") || !row["objectId"].is_string() ||
                   !IsObjectId(row["objectId"].get<std::string>())) {
                 error = Fail(Code::BadResponse, "query answer holds a malformed object");
                 break;
               }
               cloud::FillObject(*object, row);
               if (validation_ && !RowFits(query, *object)) {
                 error = Fail(Code::BadResponse, "query answer holds an object it did not ask for");
                 break;
               }
               objects.push_back(std::move(object));
             }
             // A query without a limit sends none, and its answer is measured against the default
             // limit instead.
             int limit = query.limit().value_or(CloudQuery::kDefaultLimit);
             if (!error && validation_ && static_cast<int>(objects.size()) > limit) {
               error = Fail(Code::BadResponse, "query answer is longer than its limit");
             }
           }
           if (error) objects.clear();
         }
         Deliver([error, objects = std::move(objects), done]() mutable {
           Logged("query", error);
           if (done) done(error, std::move(objects));
         });
       });
}

void ParseCloudBackend::Fetch(CloudObjectPtr object, DoneCallback done) {
  CloudError bad;
  // The null test has to come first, as the later branches read the object.
  if (!object || object->isNew()) {
    bad = Fail(Code::InvalidInput, "fetch of an unsaved object");
  } else if (auto e = cloud::CheckClassName(object->className())) {
    bad = e;
  } else if (!IsObjectId(object->objectId())) {
    bad = Fail(Code::InvalidInput, "malformed object id");
  }
  if (bad) {
    Deliver([bad, done] {
      Logged("fetch", bad);
      if (done) done(bad);
    });
    return;
  }
  Send("GET", "/classes/" + object->className() + "/" + object->objectId(), nullptr, true,
       [this, object, done = std::move(done)](CloudError error, const Json& json) {
         // With validation on, an answer without an id fails too, since the empty default never
         // equals the checked id.
         if (!error && validation_ && json.value("objectId", "") != object->objectId()) {
           error = Fail(Code::BadResponse, "fetch answer is for another object");
         }
         Deliver([error, json, object, done] {
           Logged("fetch", error);
           if (!error) {
             // Old fields and unsaved changes are dropped only once a good answer is in hand, so a
             // failed fetch leaves the object as it was. Clearing before filling also removes keys
             // the answer no longer holds.
             CloudObjectAccess::ClearFields(*object);
             CloudObjectAccess::ClearChanges(*object);
             cloud::FillObject(*object, json);
           }
           if (done) done(error);
         });
       });
}

void ParseCloudBackend::Save(CloudObjectPtr object, DoneCallback done) {
  auto run = std::make_shared<SaveRun>();
  if (auto e = cloud::BuildSavePlan(object, run->plan)) {
    Deliver([e, done] {
      Logged("save", e);
      if (done) done(e);
    });
    return;
  }
  // Nothing to write counts as success and costs no request.
  if (run->plan.entries.empty()) {
    Deliver([done] {
      if (done) done(CloudError::Ok());
    });
    return;
  }
  // All ids are checked before the first request, so a malformed one in a late entry cannot stop a
  // save that is already half written.
  for (const auto& entry : run->plan.entries) {
    if (!entry.objectId.empty() && !IsObjectId(entry.objectId)) {
      Deliver([done] {
        CloudError e = Fail(Code::InvalidInput, "malformed object id");
        Logged("save", e);
        if (done) done(e);
      });
      return;
    }
  }
  // An entry waits for the new objects it points to; the saved object goes last. A player
  // with changed items therefore costs two rounds: the items together, then the player.
  auto& entries = run->plan.entries;
  run->round.assign(entries.size(), 0);
  // A single pass is enough only if a new object stands before the entries pointing to it, because
  // its round must be final when read. Two new items get round 0 and the player pointing to them
  // round 1.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (const auto& [key, value] : entries[i].set.items()) {
      if (value.is_object() && value.contains("__entry")) {
        auto child = value["__entry"].get<std::size_t>();
        run->round[i] = std::max(run->round[i], run->round[child] + 1);
      }
    }
  }
  // Raises the last entry above all others even when it points to none of them: rounds 0, 0, 0
  // become 0, 0, 1. A lone entry has nothing to wait for and keeps round 0.
  if (entries.size() > 1) {
    int highest = *std::max_element(run->round.begin(), run->round.end() - 1);
    run->round.back() = std::max(run->round.back(), highest + 1);
  }
  run->lastRound = run->round.back();
  run->results.resize(entries.size());
  run->done = std::move(done);
  SaveRound(run);
}

// Sends every entry of the current round at once. The last answer of the round advances the
// counter and calls this again, until an error or the end of the last round leads to finish.
void ParseCloudBackend::SaveRound(std::shared_ptr<SaveRun> run) {
  auto finish = [this, run] {
    Deliver([run] {
      Logged("save", run->error);
      // Results reach the local objects only when every round succeeded. After a failure none are
      // applied, even for entries the server accepted.
      if (!run->error) cloud::ApplySaveResults(run->plan, run->results);
      if (run->done) run->done(run->error);
    });
  };
  if (run->error || run->current > run->lastRound) {
    finish();
    return;
  }
  std::vector<std::size_t> now;
  for (std::size_t i = 0; i < run->round.size(); ++i) {
    if (run->round[i] == run->current) now.push_back(i);
  }
  if (now.empty()) {
    ++run->current;
    SaveRound(run);
    return;
  }
  // Set to the full size of the round before the first request goes out, so the count reaches zero
  // only with the last answer.
  run->pending = static_cast<int>(now.size());
  for (std::size_t i : now) {
    cloud::SaveEntry& entry = run->plan.entries[i];
    // Pointers to new objects can be filled in now, because those objects were saved in an earlier
    // round and their ids are in results.
    cloud::ResolvePending(entry.set, run->results);
    Json body = entry.set;
    // Sent as an amount to add, not as a finished value, so the server applies it to what it holds
    // at that moment. Two players each taking 5 off 100 leave 90.
    for (const auto& [key, amount] : entry.increments) {
      body[key] = {{"__op", "Increment"}, {"amount", amount}};
    }
    if (entry.acl) body["ACL"] = cloud::EncodeAcl(*entry.acl);
    bool isNew = entry.objectId.empty();
    std::string path = "/classes/" + entry.className + (isNew ? "" : "/" + entry.objectId);
    // The saved object's write id names its request; the server's idempotency keeps a repeat
    // of an applied write from being applied again and answers it as a duplicate.
    const bool named = !isNew && i + 1 == run->plan.entries.size() && !run->plan.writeId.empty();
    // Saves are sent with retry off, because a write whose answer was lost may already have been
    // applied.
    Send(
        isNew ? "POST" : "PUT", path, &body, false,
        [this, run, i, isNew, named](const CloudError& error, const Json& json) {
          cloud::SaveEntry& entry = run->plan.entries[i];
          cloud::SaveResult& result = run->results[i];
          // A duplicate answer means this write was applied earlier, so it counts as success. Only
          // the id is filled in, as the refusal does not carry the write's result.
          if (error && named && json.is_object() && json.value("code", 0) == kDuplicateRequest) {
            result.objectId = entry.objectId;  // applied before; its answer was lost
          } else if (error) {
            // The first error is kept. Other requests of the same round still run to their end,
            // but no further round is sent.
            if (!run->error) run->error = error;
          } else {
            result.objectId = isNew ? json.value("objectId", "") : entry.objectId;
            // Only a new object takes its id from the answer, and it must pass the same test as
            // ids put into paths, because later saves and fetches will use it there.
            if (!IsObjectId(result.objectId) && !run->error) {
              run->error = Fail(Code::BadResponse, "save answer lacks the object's id");
            }
            auto when = json.value(isNew ? "createdAt" : "updatedAt", "");
            // A missing or unreadable time falls back to this device's clock. A new object gets
            // the same value as created and updated time.
            auto ms = cloud::ParseIsoTime(when).value_or(cloud::NowMs());
            if (isNew) result.createdMs = ms;
            result.updatedMs = ms;
            for (const auto& [key, amount] : entry.increments) {
              // The server's total after the increment is preferred. If it is absent, a new object
              // started from nothing, so the amount itself is the total; for an existing object no
              // total is recorded.
              auto it = json.find(key);
              if (it != json.end() && it->is_number()) {
                result.incremented[key] = it->get<std::int64_t>();
              } else if (isNew) {
                result.incremented[key] = amount;
              }
            }
          }
          // Failed requests count down as well, otherwise a round with an error would never finish
          // and the save's callback would not be called.
          if (--run->pending == 0) {
            ++run->current;
            SaveRound(run);
          }
        },
        named ? run->plan.writeId : std::string());
  }
}

int ParseCloudBackend::AddRegistrationHandler(RegistrationHandler handler) {
  return push_.AddRegistration(std::move(handler));
}

int ParseCloudBackend::AddNotificationHandler(NotificationHandler handler) {
  return push_.AddNotification(std::move(handler));
}

void ParseCloudBackend::RegisterInstallation() {
  Json body = {{"deviceType", "android"},
               {"installationId", installationId_},
               {"appIdentifier", "pandora.arena"},
               {"channels", Json::array({""})}};
  Send("POST", "/installations", &body, false, [this](const CloudError& error, const Json&) {
    Deliver([this, error] {
      Logged("push registration", error);
      // An empty optional reports success; otherwise the handlers get the error's message.
      push_.Registered(error ? std::optional<std::string>(error.message) : std::nullopt);
    });
  });
}

}  // namespace pa
