/*
 * Wraps libsodium for password hashes, session tokens and object ids. The functions that call the
 * library go through EnsureSodium first, so callers need no set-up step. Binary results leave as
 * lowercase hex.
 */
#include "services/cloud/crypto.h"

#include <mutex>

#include <sodium.h>

namespace pa::cloud {
namespace {

// Two passes over 19 MiB: the interactive strength that keeps a log-in well under 100 ms
// on a phone-class core while making each guess of a stolen database cost that memory.
constexpr unsigned long long kOpsLimit = 2;
constexpr std::size_t kMemLimit = 19u * 1024 * 1024;

void EnsureSodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    // sodium_init returns 1 when the library was already initialised, so only a negative result is
    // a failure.
    if (sodium_init() < 0) std::abort();  // no secure random source: nothing is safe
  });
}

std::string Hex(const unsigned char* data, std::size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

}  // namespace

std::optional<std::string> HashPassword(const std::string& password) {
  EnsureSodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), kOpsLimit, kMemLimit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return std::nullopt;
  }
  // The text is NUL-terminated and carries its own salt and limits. VerifyPassword therefore needs
  // no constants, and hashes made earlier still verify after kOpsLimit or kMemLimit changes.
  return std::string(out);
}

bool VerifyPassword(const std::string& encoded, const std::string& password) {
  EnsureSodium();
  return crypto_pwhash_str_verify(encoded.c_str(), password.data(), password.size()) == 0;
}

void VerifyNothing(const std::string& password) {
  // Made once, on the first call, with the same limits as real hashes.
  static const std::string dummy = HashPassword("not a password of anyone").value_or("");
  (void)VerifyPassword(dummy, password);
}

std::string RandomToken() {
  EnsureSodium();
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  return Hex(bytes, sizeof bytes);
}

std::string RandomObjectId() {
  EnsureSodium();
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // randombytes_uniform picks each of the 62 characters equally often; a byte modulo 62 would
  // favour the first eight. Ten characters give about 8.4e17 ids.
  std::string id(10, '0');
  for (char& c : id)
    c = alphabet[randombytes_uniform(62)];
  return id;
}

std::string TokenDigest(const std::string& token) {
  EnsureSodium();
  unsigned char digest[32];
  // Without a key or salt, the same token gives the same digest each time, so a stored digest can
  // be compared with a new one.
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  return Hex(digest, sizeof digest);
}

KdfParameters PasswordKdfParameters() {
  return {kOpsLimit, kMemLimit};
}

}  // namespace pa::cloud
