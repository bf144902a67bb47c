#pragma once

// Cipher, key derivation, Base64 and the secure random source that the game's local store and
// account generation use. The game cannot link a crypto library itself, so apps/ sets one.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services.h"

namespace pa {

using Bytes = std::vector<std::uint8_t>;

// Bytes, or why there are none. Decoding and decrypting outside data can fail; that is a
// run-time failure the caller reports, never an assertion.
struct BytesResult {
  Bytes bytes;
  std::string error;  // empty on success

  bool ok() const { return error.empty(); }
  explicit operator bool() const { return ok(); }
  static BytesResult Ok(Bytes b) { return {std::move(b), {}}; }
  static BytesResult Error(std::string why) { return {{}, std::move(why)}; }
};

class CryptoProvider {
 public:
  virtual ~CryptoProvider() = default;

  static constexpr std::size_t kAesBlock = 16;

  // AES-128-CBC with PKCS#7 padding; `key` and `iv` are 16 bytes each.
  virtual BytesResult AesCbcEncrypt(std::span<const std::uint8_t> key,
                                    std::span<const std::uint8_t> iv,
                                    std::span<const std::uint8_t> plaintext) = 0;
  // Fails on a length that is not whole blocks and on bad padding (a wrong key, for example).
  virtual BytesResult AesCbcDecrypt(std::span<const std::uint8_t> key,
                                    std::span<const std::uint8_t> iv,
                                    std::span<const std::uint8_t> ciphertext) = 0;

  // PBKDF2 with HMAC-SHA1 (RFC 2898): `length` bytes of one continuous output stream.
  virtual BytesResult Pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt,
                                     int iterations, std::size_t length) = 0;

  // Standard alphabet with "=" padding, no line breaks.
  virtual std::string Base64Encode(std::span<const std::uint8_t> data) = 0;
  // Refuses anything but canonical padded standard Base64.
  virtual BytesResult Base64Decode(std::string_view text) = 0;

  // From the operating system's cryptographically secure source.
  virtual BytesResult SecureRandomBytes(std::size_t count) = 0;
};

}  // namespace pa
