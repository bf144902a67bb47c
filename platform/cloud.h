#pragma once

// The cloud backend: user accounts, data classes of key/value objects with pointers between
// them, queries, fetch and save, an atomic increment, access control and push events.
//
// Every call answers through its callback in a later frame, on the main thread (from the
// implementation's Pump(), step 2 of the frame), never inside the call. Objects are shared
// between the game and the backend as std::shared_ptr<CloudObject>; the backend changes an
// object (its id, times, fetched fields) only when it delivers the callback, so game code
// never sees an object change under its feet within a frame.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/services.h"

namespace pa {

// The outcome of a backend call. Converts to true when something went wrong, so callers
// read naturally: `if (error) Log(error.message);`.
struct CloudError {
  enum class Code {
    None = 0,
    Network,        // server unreachable, connection lost, time-out
    BadResponse,    // the server's answer could not be understood
    InvalidInput,   // bad class or key name, oversized value, malformed query
    NotFound,       // no such object, or no such class
    AccessDenied,   // access control or class permissions refuse it
    NotSignedIn,    // the call needs a current user
    UsernameTaken,  // sign-up with a name already registered
    InvalidLogin,   // unknown user name or wrong password
    Server,         // the backend failed on its side
    // Not now: the account is locked after failed log-ins, or this address sent too many
    // requests; the same call later may succeed.
    TooManyAttempts,
  };
  Code code = Code::None;
  std::string message;  // for the log; never holds a password, token or key

  explicit operator bool() const { return code != Code::None; }
  static CloudError Ok() { return {}; }
  static CloudError Make(Code code, std::string message) { return {code, std::move(message)}; }
};

class CloudObject;
using CloudObjectPtr = std::shared_ptr<CloudObject>;

// A field value. Integers are stored as 64-bit; GetInt narrows for the game's 32-bit fields.
using CloudValue =
    std::variant<std::monostate, std::string, std::int64_t, double, bool, CloudObjectPtr>;

// Picks the stored kind from the C++ type, so Set("level", 1) stores an integer and never
// narrows a double or a 64-bit value by overload accident.
template <typename T>
CloudValue ToCloudValue(T&& value) {
  using V = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<V, CloudValue>) {
    return std::forward<T>(value);
  } else if constexpr (std::is_same_v<V, bool>) {
    return CloudValue(value);
  } else if constexpr (std::is_integral_v<V>) {
    return CloudValue(static_cast<std::int64_t>(value));
  } else if constexpr (std::is_floating_point_v<V>) {
    return CloudValue(static_cast<double>(value));
  } else if constexpr (std::is_convertible_v<T, CloudObjectPtr>) {
    return CloudValue(CloudObjectPtr(std::forward<T>(value)));
  } else {
    static_assert(std::is_convertible_v<T, std::string_view>, "not a cloud value type");
    return CloudValue(std::string(std::string_view(value)));
  }
}

// Who may read and write one object. An object saved without one is readable and writable by
// everyone (as on a Parse Server).
struct CloudAcl {
  bool publicRead = false;
  bool publicWrite = false;
  std::set<std::string> readers;  // user object ids
  std::set<std::string> writers;

  static CloudAcl PublicReadOwnerWrite(const std::string& userObjectId) {
    CloudAcl acl;
    acl.publicRead = true;
    acl.writers.insert(userObjectId);
    return acl;
  }
  bool CanRead(std::string_view userObjectId) const {
    return publicRead || readers.count(std::string(userObjectId)) > 0 ||
           writers.count(std::string(userObjectId)) > 0;
  }
  bool CanWrite(std::string_view userObjectId) const {
    return publicWrite || writers.count(std::string(userObjectId)) > 0;
  }
  bool operator==(const CloudAcl&) const = default;
};

// One object of a data class. Set() marks a key as changed; the next save of this object (or
// of an object pointing to it) writes the changed keys only, so two clients that change
// different keys of one object do not undo each other.
class CloudObject {
 public:
  using Clock = std::chrono::system_clock;

  explicit CloudObject(std::string className) : className_(std::move(className)) {}
  static CloudObjectPtr Create(std::string className) {
    return std::make_shared<CloudObject>(std::move(className));
  }
  // A reference to a stored object by its id, with no fields until fetched.
  static CloudObjectPtr WithoutData(std::string className, std::string objectId) {
    auto object = Create(std::move(className));
    object->objectId_ = std::move(objectId);
    return object;
  }

  const std::string& className() const { return className_; }
  // Empty until the object was saved for the first time.
  const std::string& objectId() const { return objectId_; }
  bool isNew() const { return objectId_.empty(); }
  std::optional<Clock::time_point> createdAt() const { return createdAt_; }
  std::optional<Clock::time_point> updatedAt() const { return updatedAt_; }

  bool Has(std::string_view key) const { return fields_.count(std::string(key)) > 0; }
  const CloudValue& Get(std::string_view key) const {
    static const CloudValue none;
    auto it = fields_.find(std::string(key));
    return it == fields_.end() ? none : it->second;
  }
  // Typed reads give `fallback` when the key is missing or holds another type. Numbers read
  // across kinds: an integer reads as a float and a whole float as an integer.
  std::string GetString(std::string_view key, std::string fallback = {}) const {
    if (auto* s = std::get_if<std::string>(&Get(key))) return *s;
    return fallback;
  }
  std::int64_t GetLong(std::string_view key, std::int64_t fallback = 0) const {
    const CloudValue& v = Get(key);
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
    return fallback;
  }
  std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const {
    return static_cast<std::int32_t>(GetLong(key, fallback));
  }
  double GetFloat(std::string_view key, double fallback = 0) const {
    const CloudValue& v = Get(key);
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    return fallback;
  }
  bool GetBool(std::string_view key, bool fallback = false) const {
    if (auto* b = std::get_if<bool>(&Get(key))) return *b;
    return fallback;
  }
  CloudObjectPtr GetObject(std::string_view key) const {
    if (auto* p = std::get_if<CloudObjectPtr>(&Get(key))) return *p;
    return nullptr;
  }
  const std::map<std::string, CloudValue, std::less<>>& fields() const { return fields_; }

  template <typename T>
  void Set(std::string_view key, T&& value) {
    std::string k(key);
    fields_[k] = ToCloudValue(std::forward<T>(value));
    increments_.erase(k);
    dirty_.insert(std::move(k));
  }
  // Adds `amount` to an integer key on the backend itself at the next save, so that
  // increments of several clients interleave without losing any. After the save the key
  // holds the backend's new value.
  void Increment(std::string_view key, std::int64_t amount) {
    std::string k(key);
    increments_[k] += amount;
    fields_[k] = GetLong(k) + amount;
    dirty_.erase(k);
  }

  // Names the write of this object's pending changes. A backend that has already applied a
  // save under this id answers success without applying it again, so a save whose answer was
  // lost (a time-out) may go again under the same id. A successful save clears it.
  void SetWriteId(std::string id) { writeId_ = std::move(id); }
  const std::string& writeId() const { return writeId_; }

  const CloudAcl* acl() const { return acl_ ? &*acl_ : nullptr; }
  void SetAcl(CloudAcl acl) {
    acl_ = std::move(acl);
    aclDirty_ = true;
  }

  // Changed since the last save or fetch: set keys, pending increments, a new ACL, or never
  // saved at all.
  bool isDirty() const { return isNew() || !dirty_.empty() || !increments_.empty() || aclDirty_; }
  const std::set<std::string, std::less<>>& dirtyKeys() const { return dirty_; }
  const std::map<std::string, std::int64_t, std::less<>>& pendingIncrements() const {
    return increments_;
  }
  bool aclDirty() const { return aclDirty_; }

 private:
  // Backends write what they stored through CloudObjectAccess (platform/access/).
  friend struct CloudObjectAccess;
  std::string className_;
  std::string objectId_;
  std::optional<Clock::time_point> createdAt_, updatedAt_;
  std::map<std::string, CloudValue, std::less<>> fields_;
  std::set<std::string, std::less<>> dirty_;
  std::map<std::string, std::int64_t, std::less<>> increments_;
  std::optional<CloudAcl> acl_;
  bool aclDirty_ = false;
  std::string writeId_;
};

// A query on one data class. Conditions combine with "and"; without an order the backend's
// order is used; without a limit the backend's default applies (100, as on a Parse Server).
class CloudQuery {
 public:
  enum class Op { EqualTo, GreaterThan };
  struct Condition {
    std::string key;
    Op op;
    CloudValue value;  // string, integer, float or bool
  };

  explicit CloudQuery(std::string className) : className_(std::move(className)) {}

  template <typename T>
  CloudQuery& WhereEqualTo(std::string key, T&& value) {
    conditions_.push_back({std::move(key), Op::EqualTo, ToCloudValue(std::forward<T>(value))});
    return *this;
  }
  template <typename T>
  CloudQuery& WhereGreaterThan(std::string key, T&& value) {
    conditions_.push_back({std::move(key), Op::GreaterThan, ToCloudValue(std::forward<T>(value))});
    return *this;
  }
  CloudQuery& OrderByDescending(std::string key) {
    orderDescending_ = std::move(key);
    return *this;
  }
  CloudQuery& Limit(int count) {
    limit_ = count;
    return *this;
  }

  const std::string& className() const { return className_; }
  const std::vector<Condition>& conditions() const { return conditions_; }
  const std::optional<std::string>& orderDescending() const { return orderDescending_; }
  std::optional<int> limit() const { return limit_; }

  static constexpr int kDefaultLimit = 100;
  static constexpr int kMaxLimit = 1000;

 private:
  // Backends write what they stored through CloudObjectAccess (platform/access/).
  friend struct CloudObjectAccess;
  std::string className_;
  std::vector<Condition> conditions_;
  std::optional<std::string> orderDescending_;
  std::optional<int> limit_;
};

struct CloudUser {
  std::string objectId;
  std::string userName;
};

// Limits every backend applies before anything is written, so a bad value fails the same way
// on each of them.
struct CloudLimits {
  static constexpr std::size_t kMaxNameLength = 64;          // class and key names
  static constexpr std::size_t kMaxStringBytes = 64 * 1024;  // one string field
  static constexpr std::size_t kMaxUserNameLength = 128;
  static constexpr std::size_t kMaxPasswordLength = 256;
  static constexpr std::size_t kMaxObjectsPerSave = 50;  // an object and its children
};

class CloudBackend {
 public:
  virtual ~CloudBackend() = default;

  using DoneCallback = std::function<void(const CloudError&)>;
  using FindCallback = std::function<void(const CloudError&, std::vector<CloudObjectPtr>)>;
  using RegistrationHandler = std::function<void(const std::optional<std::string>& error)>;
  using NotificationHandler = std::function<void(const std::string& payload)>;

  // Checks the answers of the server strictly (their form and that they fit the request)
  // and fails a call whose answer does not.
  virtual void SetResponseValidation(bool on) = 0;

  // A successful sign-up or log-in makes that user the current user; log-out clears it.
  virtual void SignUp(const std::string& userName, const std::string& password,
                      DoneCallback done) = 0;
  virtual void LogIn(const std::string& userName, const std::string& password,
                     DoneCallback done) = 0;
  virtual void LogOut(DoneCallback done) = 0;
  // Null when nobody is signed in.
  virtual const CloudUser* currentUser() const = 0;

  virtual void Find(const CloudQuery& query, FindCallback done) = 0;
  // Refreshes every field of `object` (which must have an id) from the backend.
  virtual void Fetch(CloudObjectPtr object, DoneCallback done) = 0;
  // Saves the changed objects that `object` points to (children first), then `object`; all
  // or nothing where the backend allows it. Pass an empty callback for fire-and-forget.
  virtual void Save(CloudObjectPtr object, DoneCallback done) = 0;

  // Push events. Handlers are called from Pump(); the returned id removes them again.
  virtual int AddRegistrationHandler(RegistrationHandler handler) = 0;
  virtual int AddNotificationHandler(NotificationHandler handler) = 0;
  virtual void RemoveHandler(int id) = 0;

  // Delivers completed callbacks; the engine calls it once per frame.
  virtual void Pump() = 0;
};

}  // namespace pa
