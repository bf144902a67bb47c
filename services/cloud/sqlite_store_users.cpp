// The embedded database's accounts and sessions: sign up, log in, log out, and the user
// behind a session token.

#include "services/cloud/sqlite_store.h"

#include "services/cloud/cloud_checks.h"
#include "services/cloud/crypto.h"
#include "services/cloud/sqlite_store_internal.h"

namespace pa::cloud {
using sqlite_store::Code;
using sqlite_store::Fail;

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
  for (int attempt = 0; attempt < 3; ++attempt) {
    userId = RandomObjectId();
    auto st = Prepare(
        "INSERT INTO cloud_user(id, username, password_hash, created, updated) "
        "VALUES(?, ?, ?, ?, ?)");
    st->Bind(userId).Bind(userName).Bind(passwordHash).Bind(now).Bind(now);
    int rc = st->Step();
    if (rc == SQLITE_DONE) return CloudError::Ok();
    if (rc != SQLITE_CONSTRAINT) return Fail(Code::Server, sqlite3_errmsg(db_));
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
  Transaction tx(*this, true);
  if (!tx.ok()) return Fail(Code::Server, tx.error());
  std::string userId;
  if (auto e = InsertUser(userName, *hash, userId)) return e;
  std::string token = RandomToken();
  auto st = Prepare("INSERT INTO cloud_session(token_digest, user_id, created) VALUES(?, ?, ?)");
  st->Bind(TokenDigest(token)).Bind(userId).Bind(NowMs());
  if (st->Step() != SQLITE_DONE) return Fail(Code::Server, sqlite3_errmsg(db_));
  if (!tx.Commit()) return Fail(Code::Server, tx.error());
  out = {token, {userId, userName}};
  return CloudError::Ok();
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
  if (userId.empty()) {
    VerifyNothing(password);
    return Fail(Code::InvalidLogin, "Invalid username/password.");
  }
  if (!VerifyPassword(hash, password)) {
    return Fail(Code::InvalidLogin, "Invalid username/password.");
  }
  std::string token = RandomToken();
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
  if (sqlite3_changes(db_) == 0) return Fail(Code::NotSignedIn, "the session had already ended");
  return CloudError::Ok();
}

}  // namespace pa::cloud
