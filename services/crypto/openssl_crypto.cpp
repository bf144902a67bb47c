/*
 * Implements the game's crypto calls on OpenSSL. Both cipher directions share one routine that
 * checks sizes, runs the cipher and trims the output to what was written. Sizes are checked before
 * OpenSSL is called where its int lengths or loose parsing would otherwise matter, and failures
 * come back as error results with OpenSSL's own reason where it gives one. No state is kept
 * between calls.
 */
#include "services/crypto/openssl_crypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace pa {
namespace {

// Reports the oldest queued error and drops the rest, since OpenSSL's queue belongs to the thread
// and leftovers would show up in a later, unrelated failure.
std::string OpenSslError(std::string_view what) {
  unsigned long code = ERR_get_error();
  std::string text(what);
  if (code != 0) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    text += ": ";
    text += buffer;
  }
  ERR_clear_error();
  return text;
}

struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

BytesResult RunCipher(bool encrypt, std::span<const std::uint8_t> key,
                      std::span<const std::uint8_t> iv, std::span<const std::uint8_t> input) {
  if (key.size() != 16 || iv.size() != CryptoProvider::kAesBlock) {
    return BytesResult::Error("AES-128-CBC needs a 16-byte key and a 16-byte vector");
  }
  // Lengths go to OpenSSL as int, and padding can add up to one block, so the margin keeps the
  // output length within int as well.
  if (input.size() > static_cast<std::size_t>(INT_MAX) - CryptoProvider::kAesBlock) {
    return BytesResult::Error("cipher input too large");
  }
  // Padding is always added, so even an empty plaintext encrypts to one block; an empty ciphertext
  // therefore cannot be valid.
  if (!encrypt && (input.empty() || input.size() % CryptoProvider::kAesBlock != 0)) {
    return BytesResult::Error("ciphertext length " + std::to_string(input.size()) +
                              " is not a whole number of AES blocks");
  }
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return BytesResult::Error(OpenSslError("cannot make a cipher context"));
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(),
                        encrypt ? 1 : 0) != 1) {
    return BytesResult::Error(OpenSslError("cannot start AES-128-CBC"));
  }
  // Room for the extra block. Encrypting 20 bytes writes 16 in the update and 16 in the final
  // step, 32 in all; encrypting 16 bytes also gives 32.
  Bytes out(input.size() + CryptoProvider::kAesBlock);
  int written = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(),
                       static_cast<int>(input.size())) != 1) {
    return BytesResult::Error(OpenSslError(encrypt ? "encryption failed" : "decryption failed"));
  }
  int last = 0;
  // Writes behind what the update produced. When decrypting, this is where the padding is checked
  // and removed, so a wrong key usually shows up here, though not every time.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
    return BytesResult::Error(
        OpenSslError(encrypt ? "encryption failed" : "decryption failed (bad padding)"));
  }
  // Cuts the spare room off, so the caller sees only bytes the cipher wrote.
  out.resize(static_cast<std::size_t>(written + last));
  return BytesResult::Ok(std::move(out));
}

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

}  // namespace

BytesResult OpenSslCrypto::AesCbcEncrypt(std::span<const std::uint8_t> key,
                                         std::span<const std::uint8_t> iv,
                                         std::span<const std::uint8_t> plaintext) {
  return RunCipher(true, key, iv, plaintext);
}

BytesResult OpenSslCrypto::AesCbcDecrypt(std::span<const std::uint8_t> key,
                                         std::span<const std::uint8_t> iv,
                                         std::span<const std::uint8_t> ciphertext) {
  return RunCipher(false, key, iv, ciphertext);
}

BytesResult OpenSslCrypto::Pbkdf2HmacSha1(std::string_view password,
                                          std::span<const std::uint8_t> salt, int iterations,
                                          std::size_t length) {
  if (iterations < 1 || length == 0 || length > static_cast<std::size_t>(INT_MAX)) {
    return BytesResult::Error("PBKDF2 needs at least one iteration and a positive length");
  }
  Bytes out(length);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                        static_cast<int>(salt.size()), iterations, EVP_sha1(),
                        static_cast<int>(length), out.data()) != 1) {
    return BytesResult::Error(OpenSslError("PBKDF2 failed"));
  }
  return BytesResult::Ok(std::move(out));
}

std::string OpenSslCrypto::Base64Encode(std::span<const std::uint8_t> data) {
  // Four characters for every three bytes begun: 4 bytes give 4 * ((4 + 2) / 3) = 8.
  // EVP_EncodeBlock also writes a closing NUL, which falls on the string's own terminator.
  std::string out(4 * ((data.size() + 2) / 3), '\0');
  if (data.empty()) return out;
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                                static_cast<int>(data.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

BytesResult OpenSslCrypto::Base64Decode(std::string_view text) {
  // EVP_DecodeBlock skips blanks and ignores where padding stands, so the shape is checked
  // here: whole quads of the standard alphabet, "=" only as the last one or two characters.
  if (text.size() % 4 != 0) {
    return BytesResult::Error("Base64 text length " + std::to_string(text.size()) +
                              " is not a multiple of 4");
  }
  std::size_t padding = 0;
  // A text that is not empty has at least four characters here, so looking at the last but one
  // stays in range.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  // Stops short of the padding, so any earlier "=" is an invalid character: "A=B=" counts one as
  // padding and fails at offset 1.
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    if (!IsBase64Char(text[i])) {
      return BytesResult::Error("Base64 text has an invalid character at offset " +
                                std::to_string(i));
    }
  }
  if (text.empty()) return BytesResult::Ok({});
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    return BytesResult::Error("Base64 text too large");
  }
  Bytes out(text.size() / 4 * 3);
  int written = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (written < 0) return BytesResult::Error("Base64 text does not decode");
  // EVP_DecodeBlock counts three bytes for each quad, padding included. "TQ==" decodes to 3 bytes,
  // less 2 for padding, leaving 1.
  out.resize(static_cast<std::size_t>(written) - padding);
  return BytesResult::Ok(std::move(out));
}

BytesResult OpenSslCrypto::SecureRandomBytes(std::size_t count) {
  if (count > static_cast<std::size_t>(INT_MAX)) {
    return BytesResult::Error("too many random bytes asked for");
  }
  Bytes out(count);
  // A request for zero bytes succeeds with an empty result and does not touch the random source.
  if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) {
    return BytesResult::Error(OpenSslError("the secure random source failed"));
  }
  return BytesResult::Ok(std::move(out));
}

}  // namespace pa
