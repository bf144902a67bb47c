/*
 * Holds OpenSslCrypto to published answers for key derivation and encryption, and to hand-picked
 * cases for Base64 and random bytes. Small hex and text helpers turn the readable constants into
 * bytes and results back into text. Each operation except Base64 encoding returns a result that is
 * true on success and otherwise carries an error, so the tests look at that before they use the
 * bytes. Refusals are tested as closely as answers.
 */
#include "services/crypto/openssl_crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace {

pa::Bytes FromText(std::string_view text) {
  return pa::Bytes(text.begin(), text.end());
}

// Writes the high four bits first, so the byte 0xfb becomes "fb": 0xfb >> 4 is 15 and 0xfb & 15 is
// 11.
std::string Hex(const pa::Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Takes two digits at a time and drops an odd last one: "abc" gives the single byte 0xab. Text
// that is not hex makes std::stoi throw, which fails the test.
pa::Bytes FromHex(std::string_view hex) {
  pa::Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

class OpenSslCryptoTest : public ::testing::Test {
 protected:
  pa::OpenSslCrypto crypto;
};

// RFC 6070 vectors, including one that crosses into the second HMAC-SHA1 block.
TEST_F(OpenSslCryptoTest, Pbkdf2MatchesPublishedVectors) {
  struct Case {
    const char* password;
    const char* salt;
    int iterations;
    std::size_t length;
    const char* hex;
  };
  // One SHA-1 block gives 20 bytes, so the last case, asking for 25, needs all of the first block
  // and 5 bytes of the second.
  const Case cases[] = {
      {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
  };
  for (const Case& c : cases) {
    pa::BytesResult out =
        crypto.Pbkdf2HmacSha1(c.password, FromText(c.salt), c.iterations, c.length);
    ASSERT_TRUE(out) << out.error;
    EXPECT_EQ(Hex(out.bytes), c.hex) << c.password << " / " << c.iterations;
  }
}

// NIST SP 800-38A F.2.1, first block, plus the PKCS#7 block that a whole-block input gains.
TEST_F(OpenSslCryptoTest, AesCbcMatchesNistAndPadsWholeBlocks) {
  const pa::Bytes key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
  const pa::Bytes iv = FromHex("000102030405060708090a0b0c0d0e0f");
  const pa::Bytes plain = FromHex("6bc1bee22e409f96e93d7e117393172a");
  pa::BytesResult cipher = crypto.AesCbcEncrypt(key, iv, plain);
  ASSERT_TRUE(cipher) << cipher.error;
  // 16 bytes of input fill a block exactly, so the padding takes another whole one: 16 + 16 = 32.
  ASSERT_EQ(cipher.bytes.size(), 32u);
  // The published answer covers the first block alone; the second comes from the padding and is
  // checked by decrypting.
  EXPECT_EQ(Hex(pa::Bytes(cipher.bytes.begin(), cipher.bytes.begin() + 16)),
            "7649abac8119b246cee98e9b12e9197d");
  pa::BytesResult back = crypto.AesCbcDecrypt(key, iv, cipher.bytes);
  ASSERT_TRUE(back) << back.error;
  EXPECT_EQ(back.bytes, plain);
}

TEST_F(OpenSslCryptoTest, DecryptRefusesBadLengthKeyAndPadding) {
  const pa::Bytes key(16, 1), iv(16, 2), other(16, 3);
  pa::BytesResult cipher = crypto.AesCbcEncrypt(key, iv, FromText("some record"));
  ASSERT_TRUE(cipher);
  // The 11 characters of text are padded to 16 bytes, so this leaves 15, which is no whole number
  // of blocks.
  pa::Bytes cut(cipher.bytes.begin(), cipher.bytes.end() - 1);
  EXPECT_FALSE(crypto.AesCbcDecrypt(key, iv, cut));
  // Zero bytes are a multiple of 16, yet there is no block that could hold the padding, so this
  // needs a refusal of its own.
  EXPECT_FALSE(crypto.AesCbcDecrypt(key, iv, pa::Bytes{}));
  // AES keys have 16, 24 or 32 bytes.
  EXPECT_FALSE(crypto.AesCbcDecrypt(pa::Bytes(15, 1), iv, cipher.bytes));
  // A wrong key almost always breaks the padding; this pair is known to.
  EXPECT_FALSE(crypto.AesCbcDecrypt(other, iv, cipher.bytes));
}

TEST_F(OpenSslCryptoTest, Base64RoundTripsAndRefusesMalformedText) {
  struct Case {
    const char* plain;
    const char* encoded;
  };
  // The last case reaches the two signs at the end of the alphabet: the bits of fb ff split into
  // 62, 63 and 60, which are '+', '/' and '8'.
  const Case cases[] = {{"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
                        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xfb\xff", "+/8="}};
  for (const Case& c : cases) {
    EXPECT_EQ(crypto.Base64Encode(FromText(c.plain)), c.encoded);
    pa::BytesResult back = crypto.Base64Decode(c.encoded);
    ASSERT_TRUE(back) << c.encoded << ": " << back.error;
    EXPECT_EQ(back.bytes, FromText(c.plain)) << c.encoded;
  }
  // These cover a wrong length, a line break, a space, the URL alphabet's '-' and '_', and padding
  // that comes first, too early or alone. The decoder has to be strict and may not skip what it
  // does not know.
  for (const char* bad : {"Zg=", "Zm9v\n", "Zm 9", "Zm-_", "=Zm9", "Zg=a", "===="}) {
    pa::BytesResult out = crypto.Base64Decode(bad);
    EXPECT_FALSE(out) << "accepted \"" << bad << "\"";
    EXPECT_FALSE(out.error.empty());
  }
}

TEST_F(OpenSslCryptoTest, SecureRandomGivesTheCountAskedForAndVaries) {
  pa::BytesResult a = crypto.SecureRandomBytes(32);
  pa::BytesResult b = crypto.SecureRandomBytes(32);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(a.bytes.size(), 32u);
  // Two honest draws of 32 bytes agree with a chance of 1 in 2^256, so equal results mean a broken
  // source.
  EXPECT_NE(a.bytes, b.bytes);
}

}  // namespace
