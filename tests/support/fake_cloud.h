#pragma once

// A cloud backend in memory for tests: answers in the next Pump() like the real ones, counts
// calls, and fails the calls a test picks.

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/access/cloud_object_access.h"
#include "platform/cloud.h"

class FakeCloud : public pa::CloudBackend {
 public:
  enum class Op { SignUp, LogIn, LogOut, Find, Fetch, Save };

  // Calls of `op` fail while the predicate says so (given the class name, or the user name).
  std::map<Op, std::function<bool(const std::string&)>> failWhen;
  // Counted when the call is made, before Pump(), so calls that later fail are included.
  std::map<Op, int> calls;
  std::map<std::string, std::string> users;  // name -> password
  std::map<std::string, std::vector<pa::CloudObjectPtr>> classes;
  std::vector<std::string> logIns;  // user names, in order
  bool validation = false;

  // Every sign-up finds its name taken.
  bool takenNames = false;
  // What the calls that fail answer with; a lost connection unless a test picks another.
  pa::CloudError::Code failCode = pa::CloudError::Code::Network;
  // Saves of these classes are carried out but answer with a failure, as a request whose
  // answer was lost on the way back.
  std::set<std::string> lostAnswers;

  // An operation has one predicate at a time: a later FailAlways or FailClass for the same `op`
  // replaces the earlier one.
  void FailAlways(Op op) {
    failWhen[op] = [](const std::string&) { return true; };
  }
  void FailClass(Op op, std::string className) {
    failWhen[op] = [className](const std::string& c) { return c == className; };
  }

  void SetResponseValidation(bool on) override { validation = on; }
  void SignUp(const std::string& userName, const std::string& password,
              DoneCallback done) override {
    ++calls[Op::SignUp];
    // Captures copies, since the caller's strings may be gone by the time Pump() runs this.
    // failWhen is read then too, so a rule set between the call and Pump() still applies.
    Later([this, userName, password, done] {
      if (Fails(Op::SignUp, userName)) return done(Error("sign-up refused"));
      if (takenNames || users.count(userName))
        return done(pa::CloudError::Make(pa::CloudError::Code::UsernameTaken, "taken"));
      users[userName] = password;
      // Signed in before `done` runs, so the callback already finds currentUser() set.
      SetUser(userName);
      done({});
    });
  }
  void LogIn(const std::string& userName, const std::string& password, DoneCallback done) override {
    ++calls[Op::LogIn];
    logIns.push_back(userName);
    Later([this, userName, password, done] {
      auto it = users.find(userName);
      // Tested before the password, so a picked failure shows as a network error even when the
      // login is also wrong.
      if (Fails(Op::LogIn, userName)) return done(Error("log-in failed"));
      if (it == users.end() || it->second != password)
        return done(pa::CloudError::Make(pa::CloudError::Code::InvalidLogin, "invalid login"));
      SetUser(userName);
      done({});
    });
  }
  void LogOut(DoneCallback done) override {
    ++calls[Op::LogOut];
    Later([this, done] {
      user.reset();
      if (done) done({});
    });
  }
  // Points into this object: null once a log-out has been pumped, and a later sign-in changes what
  // it points to.
  const pa::CloudUser* currentUser() const override { return user ? &*user : nullptr; }

  void Find(const pa::CloudQuery& query, FindCallback done) override {
    ++calls[Op::Find];
    Later([this, query, done] {
      if (Fails(Op::Find, query.className())) return done(Error("query failed"), {});
      std::vector<pa::CloudObjectPtr> found;
      for (const auto& object : classes[query.className()]) {
        // All conditions must hold. An object without the key fails GreaterThan, and the bound is
        // strict: with a bound of 3, a stored 3 is left out and a 4 is found. The bound must be
        // held as int64, or std::get throws.
        bool match = true;
        for (const auto& c : query.conditions()) {
          if (c.op == pa::CloudQuery::Op::EqualTo && object->Get(c.key) != c.value) match = false;
          // Numbers only, as the game asks.
          if (c.op == pa::CloudQuery::Op::GreaterThan &&
              !(object->Has(c.key) &&
                object->GetFloat(c.key) > static_cast<double>(std::get<std::int64_t>(c.value))))
            match = false;
        }
        if (match) found.push_back(Copy(*object));
      }
      done({}, std::move(found));
    });
  }
  void Fetch(pa::CloudObjectPtr object, DoneCallback done) override {
    ++calls[Op::Fetch];
    Later([this, object, done] {
      if (Fails(Op::Fetch, object->className())) return done(Error("fetch failed"));
      pa::CloudObjectPtr stored = Stored(object->className(), object->objectId());
      if (!stored) return done(pa::CloudError::Make(pa::CloudError::Code::NotFound, "no object"));
      // Cleared first, so a field that exists only in the caller's object does not survive the
      // fetch.
      pa::CloudObjectAccess::ClearFields(*object);
      for (const auto& [k, v] : stored->fields())
        pa::CloudObjectAccess::SetField(*object, k, v);
      done({});
    });
  }
  void Save(pa::CloudObjectPtr object, DoneCallback done) override {
    ++calls[Op::Save];
    // Queues the pointer and not the fields, so changes made to the object before Pump() are saved
    // as well.
    Later([this, object, done] {
      // A failure picked here leaves the store untouched, unlike lostAnswers, which reports the
      // error after Store() has run.
      if (Fails(Op::Save, object->className())) {
        if (done) done(Error("save failed"));
        return;
      }
      Store(object);
      if (done)
        done(lostAnswers.count(object->className()) ? Error("no answer") : pa::CloudError{});
    });
  }

  int AddRegistrationHandler(RegistrationHandler) override { return 0; }
  int AddNotificationHandler(NotificationHandler) override { return 0; }
  void RemoveHandler(int) override {}

  void Pump() override {
    std::deque<std::function<void()>> now;
    // Swapped out first, so a request made inside a callback joins the new queue and waits for the
    // next Pump(), and the loop below is not disturbed by the push.
    now.swap(pending);
    for (auto& f : now)
      f();
  }
  bool Idle() const { return pending.empty(); }

  // The stored objects of a class (not copies), for assertions.
  const std::vector<pa::CloudObjectPtr>& Objects(const std::string& className) {
    return classes[className];
  }
  pa::CloudObjectPtr Stored(const std::string& className, const std::string& id) {
    // Returns the stored object itself, so changing it changes the store.
    for (const auto& o : classes[className])
      if (o->objectId() == id) return o;
    return nullptr;
  }
  // Signs a user in directly, as if a log-in had completed.
  void SetUser(const std::string& userName) {
    user = pa::CloudUser{"u-" + userName, userName};
    // A user already known keeps the password it has.
    if (!users.count(userName)) users[userName] = "";
  }

 private:
  pa::CloudError Error(const std::string& why) const { return pa::CloudError::Make(failCode, why); }
  bool Fails(Op op, const std::string& what) {
    auto it = failWhen.find(op);
    return it != failWhen.end() && it->second && it->second(what);
  }
  void Later(std::function<void()> f) { pending.push_back(std::move(f)); }

  // A pointer read back is a reference without data, as from a real backend.
  pa::CloudObjectPtr Copy(const pa::CloudObject& stored) {
    auto copy = pa::CloudObject::WithoutData(stored.className(), stored.objectId());
    for (const auto& [k, v] : stored.fields()) {
      // A null pointer has no id to refer to and is copied as a plain value below.
      if (auto* p = std::get_if<pa::CloudObjectPtr>(&v); p && *p) {
        pa::CloudObjectAccess::SetField(
            *copy, k, pa::CloudObject::WithoutData((*p)->className(), (*p)->objectId()));
      } else {
        pa::CloudObjectAccess::SetField(*copy, k, v);
      }
    }
    if (stored.acl()) pa::CloudObjectAccess::SetAcl(*copy, *stored.acl());
    return copy;
  }
  void Store(const pa::CloudObjectPtr& object) {
    // Children first, as the platform promises.
    for (const auto& [k, v] : object->fields())
      if (auto* p = std::get_if<pa::CloudObjectPtr>(&v); p && *p && (*p)->isDirty()) Store(*p);
    // Ids run across all classes: "o1", "o2" and so on. The id must exist before the lookup below,
    // and children have theirs by now, so the references written later can name them.
    if (object->isNew())
      pa::CloudObjectAccess::SetStored(*object, {"o" + std::to_string(++lastId), {}, {}});
    pa::CloudObjectPtr stored = Stored(object->className(), object->objectId());
    // An object that has an id but no stored entry is added under that id, not refused.
    if (!stored) {
      stored = pa::CloudObject::WithoutData(object->className(), object->objectId());
      classes[object->className()].push_back(stored);
    }
    const auto increments = object->pendingIncrements();
    for (const auto& [k, v] : object->fields()) {
      // The saver's own number may be out of date. With 10 stored, two savers adding 5 and 3 must
      // end at 18; writing the second one's local 13 would lose the 5.
      if (increments.count(k)) continue;
      if (auto* p = std::get_if<pa::CloudObjectPtr>(&v); p && *p) {
        pa::CloudObjectAccess::SetField(
            *stored, k, pa::CloudObject::WithoutData((*p)->className(), (*p)->objectId()));
      } else {
        pa::CloudObjectAccess::SetField(*stored, k, v);
      }
    }
    // Increments add to what is stored, as a backend does, and the saver learns the sum.
    for (const auto& [k, amount] : increments) {
      const std::int64_t sum = stored->GetLong(k) + amount;
      pa::CloudObjectAccess::SetField(*stored, k, sum);
      pa::CloudObjectAccess::SetField(*object, k, sum);
    }
    if (object->acl()) pa::CloudObjectAccess::SetAcl(*stored, *object->acl());
    // Last, because the steps above read the pending changes. Without it the next save would add
    // the same increments again. It also runs when the answer is lost, so the object is left with
    // no pending changes although its save reported an error.
    pa::CloudObjectAccess::ClearChanges(*object);
  }

  std::deque<std::function<void()>> pending;
  // Empty while nobody is signed in.
  std::optional<pa::CloudUser> user;
  int lastId = 0;
};
