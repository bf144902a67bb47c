// The embedded database's accounts and sessions: sign up, log in, log out, and the user
// behind a session token.

#include "services/cloud/sqlite_store.h"

#include "services/cloud/cloud_checks.h"
#include "services/cloud/crypto.h"
#include "services/cloud/sqlite_store_internal.h"

namespace pa::cloud {
using sqlite_store::Code;
using sqlite_store::Fail;

// Creates accounts, turns a name and password into a session, and turns a session token back into
// its user id. The session table holds only a token's digest, so SignUp and LogIn hand out the
// plain token once, and Resolve and LogOut digest what they get to find the row. Resolve succeeds
// with an empty id for the master caller or a missing token, so an empty id is no error. While
// recalled_ is set it remembers its answers in sessionUsers_. Failed log-ins are counted per user;
// LogIn consults the count before it checks the password and updates it afterwards.
CloudError SqliteStore::Resolve(const Caller& caller, std::string& userId) {
  userId.clear();
  if (caller.master || caller.sessionToken.empty()) return CloudError::Ok();
  if (recalled_) {
    auto it = sessionUsers_.find(caller.sessionToken);
    if (it != sessionUsers_.end()) {
      userId = it->second;
      return CloudError::Ok();
    }
  }
  auto st = Prepare("SELECT user_id FROM cloud_session WHERE token_digest = ?");
  st->Bind(TokenDigest(caller.sessionToken));
  if (st->Step() != SQLITE_ROW) {
    return Fail(Code::NotSignedIn, "the session has ended; log in again");
  }
  userId = st->Text(0);
  if (recalled_) sessionUsers_[caller.sessionToken] = userId;
  return CloudError::Ok();
}

CloudError SqliteStore::InsertUser(const std::string& userName, const std::string& passwordHash,
                                   std::string& userId) {
  auto now = NowMs();
  // A new random id is drawn for each try, as the insert may fail only because the id is in use.
  for (int attempt = 0; attempt < 3; ++attempt) {
    userId = RandomObjectId();
    auto st = Prepare(
        "INSERT INTO cloud_user(id, username, password_hash, created, updated) "
        "VALUES(?, ?, ?, ?, ?)");
    st->Bind(userId).Bind(userName).Bind(passwordHash).Bind(now).Bind(now);
    int rc = st->Step();
    if (rc == SQLITE_DONE) return CloudError::Ok();
    if (rc != SQLITE_CONSTRAINT) return Fail(Code::Server, sqlite3_errmsg(db_));
    // A constraint failure does not say which column clashed. If the name is there it is taken,
    // and trying again is no use; if not, the id clashed and the loop goes on.
    auto taken = Prepare("SELECT 1 FROM cloud_user WHERE username = ?");
    taken->Bind(userName);
    if (taken->Step() == SQLITE_ROW) {
      return Fail(Code::UsernameTaken, "Account already exists for this username.");
    }
  }
  return Fail(Code::Server, "could not make a user id");
}

CloudError SqliteStore::SignUp(const std::string& userName, const std::string& password,
                               Session& out) {
  if (auto e = CheckCredentials(userName, password)) return e;
  // The slow hash runs outside the write lock, so other processes keep saving meanwhile.
  auto hash = HashPassword(password);
  if (!hash) return Fail(Code::Server, "not enough memory to hash the password");
  // User and session are written together, so a failure at the session does not leave an account
  // behind that the caller was told had failed.
  Transaction tx(*this, true);
  if (!tx.ok()) return Fail(Code::Server, tx.error());
  std::string userId;
  if (auto e = InsertUser(userName, *hash, userId)) return e;
  std::string token = RandomToken();
  auto st = Prepare("INSERT INTO cloud_session(token_digest, user_id, created) VALUES(?, ?, ?)");
  st->Bind(TokenDigest(token)).Bind(userId).Bind(NowMs());
  if (st->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  if (!tx.Commit()) return Fail(Code::Server, tx.error());
  // Filled only after the commit, so the caller does not receive a token that the database doesn't
  // hold.
  out = {token, {userId, userName}};
  return CloudError::Ok();
}

namespace {

// The text names the full length of a lockout, not the time that is left.
CloudError LockedOut() {
  return Fail(Code::TooManyAttempts,
              "Your account is locked due to multiple failed login attempts. Please try again "
              "after " +
                  std::to_string(SqliteStore::kLockoutMinutes) + " minute(s)");
}

}  // namespace

// Both conditions count: a lock ends when its time passes, though the row and its count remain.
// The next wrong password after that therefore locks the account again at once.
CloudError SqliteStore::CheckLockedOut(const std::string& userId) {
  auto st = Prepare(
      "SELECT 1 FROM cloud_login_failure WHERE user_id = ? AND failures >= ? AND locked_until > ?");
  st->Bind(userId).Bind(std::int64_t{kLockoutThreshold}).Bind(NowMs());
  return st->Step() == SQLITE_ROW ? LockedOut() : CloudError::Ok();
}

// Counted in one statement each, so log-ins of several processes at once all count.
CloudError SqliteStore::CountLogIn(const std::string& userId, bool good) {
  // A good log-in removes the row, so the next failure starts again at 1.
  if (good) {
    auto st = Prepare("DELETE FROM cloud_login_failure WHERE user_id = ?");
    st->Bind(userId);
    if (st->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
    return CloudError::Ok();
  }
  const std::int64_t until = NowMs() + std::int64_t{kLockoutMinutes} * 60 * 1000;
  auto st = Prepare(
      "INSERT INTO cloud_login_failure(user_id, failures, locked_until) VALUES(?1, 1, 0) "
      "ON CONFLICT(user_id) DO UPDATE SET failures = failures + 1, "
      "locked_until = CASE WHEN failures + 1 >= ?2 THEN ?3 ELSE locked_until END "
      "RETURNING failures");
  // With a threshold of 3, the first failure inserts 1, the second makes it 2, and the third makes
  // it 3 and sets locked_until. In the update, "failures" means the old value, hence the + 1 in
  // the CASE too. RETURNING hands back the new count, which is why success is SQLITE_ROW here.
  st->Bind(userId).Bind(std::int64_t{kLockoutThreshold}).Bind(until);
  if (st->Step() != SQLITE_ROW) return Fail(Code::Server, sqlite3_errmsg(db_));
  // The failure that reaches the threshold still reads as a wrong password, as on Parse.
  return st->Int(0) > kLockoutThreshold ? LockedOut() : CloudError::Ok();
}

CloudError SqliteStore::LogIn(const std::string& userName, const std::string& password,
                              Session& out) {
  if (auto e = CheckCredentials(userName, password)) return e;
  std::string userId, hash;
  {
    auto st = Prepare("SELECT id, password_hash FROM cloud_user WHERE username = ?");
    st->Bind(userName);
    if (st->Step() == SQLITE_ROW) {
      userId = st->Text(0);
      hash = st->Text(1);
    }
  }
  // An unknown name gets the same code and text as a wrong password. Nothing is counted, since a
  // failure row must refer to an existing user.
  if (userId.empty()) {
    VerifyNothing(password);
    return Fail(Code::InvalidLogin, "Invalid username/password.");
  }
  // Comes before the password check, so during a lock even the right password is refused and
  // further tries don't raise the count.
  if (auto e = CheckLockedOut(userId)) return e;
  const bool good = VerifyPassword(hash, password);
  // An error here wins over the password's result: a failure past the threshold reports the lock,
  // and a good log-in is refused if its count cannot be cleared.
  if (auto e = CountLogIn(userId, good)) return e;
  if (!good) return Fail(Code::InvalidLogin, "Invalid username/password.");
  std::string token = RandomToken();
  // Adds a session beside those the user already has; earlier tokens stay valid.
  auto st = Prepare("INSERT INTO cloud_session(token_digest, user_id, created) VALUES(?, ?, ?)");
  st->Bind(TokenDigest(token)).Bind(userId).Bind(NowMs());
  if (st->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  out = {token, {userId, userName}};
  return CloudError::Ok();
}

CloudError SqliteStore::LogOut(const std::string& sessionToken) {
  if (sessionToken.empty()) return Fail(Code::NotSignedIn, "nobody is logged in");
  auto st = Prepare("DELETE FROM cloud_session WHERE token_digest = ?");
  st->Bind(TokenDigest(sessionToken));
  if (st->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  // A DELETE that matches no row also ends in SQLITE_DONE, so the change count tells whether there
  // was a session.
  if (sqlite3_changes(db_) == 0) return Fail(Code::NotSignedIn, "the session had already ended");
  return CloudError::Ok();
}

}  // namespace pa::cloud
