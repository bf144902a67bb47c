#pragma once

// Password hashing and random identifiers for the embedded backend (libsodium).

#include <optional>
#include <string>

namespace pa::cloud {

// Argon2id, memory-hard, with a fresh random salt per call; the result is the self-describing
// encoded form (algorithm, parameters, salt, hash). Nullopt when memory runs out.
std::optional<std::string> HashPassword(const std::string& password);
bool VerifyPassword(const std::string& encoded, const std::string& password);
// Spends the same work as a real check, so an unknown user name answers as slowly as a
// wrong password and reveals nothing by timing.
void VerifyNothing(const std::string& password);

// 32 random bytes as hex: a session token.
std::string RandomToken();
// 10 random letters and digits, as object ids look on a Parse Server.
std::string RandomObjectId();
// A one-way digest of a session token; the store keeps only this.
std::string TokenDigest(const std::string& token);

// The KDF's parameters, for the benchmark's report.
struct KdfParameters {
  unsigned long long opsLimit;
  std::size_t memLimitBytes;
};
KdfParameters PasswordKdfParameters();

}  // namespace pa::cloud
