/*
 * Offers AES-128-CBC, PBKDF2 key derivation, Base64 and random bytes behind the platform's
 * interface. The class adds no fields, so calls need no order and share nothing through it.
 * Failures travel in the returned result, except for Base64 encoding, which returns a bare string.
 */
#pragma once

// The crypto provider on OpenSSL's libcrypto.

#include "platform/crypto.h"

namespace pa {

class OpenSslCrypto final : public CryptoProvider {
 public:
  BytesResult AesCbcEncrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                            std::span<const std::uint8_t> plaintext) override;
  BytesResult AesCbcDecrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                            std::span<const std::uint8_t> ciphertext) override;
  BytesResult Pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt,
                             int iterations, std::size_t length) override;
  std::string Base64Encode(std::span<const std::uint8_t> data) override;
  BytesResult Base64Decode(std::string_view text) override;
  BytesResult SecureRandomBytes(std::size_t count) override;
};

}  // namespace pa
