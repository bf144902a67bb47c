/*
 * Checks how an account is packed, zero-filled, encrypted and kept as Base64 text in the
 * preferences, and how a load tells a missing record from a damaged one. The fixture installs an
 * in-memory store and the OpenSSL provider before a test creates its LocalDataCreater, and
 * withdraws both afterwards. Saves go through the store class, while the checks read the raw
 * preference text or decrypt it again. This pins the stored bytes themselves, not just that a save
 * can be loaded back.
 */
#include "game/account/local_data_creater.h"

#include <gtest/gtest.h>

#include "game/account/account_data.h"
#include "services/crypto/openssl_crypto.h"
#include "support/memory_prefs.h"

namespace {

class LocalDataCreaterTest : public ::testing::Test {
 protected:
  // The services are pointers to fixture members, so TearDown must install an empty set before
  // those members are destroyed.
  void SetUp() override { pa::InstallServices({.prefs = &prefs, .crypto = &crypto}); }
  void TearDown() override { pa::InstallServices({}); }

  // What the stored text decrypts to, with the store's own cipher settings.
  pa::Bytes DecryptStored(const std::string& key) {
    // at() throws when the key is absent, so a test has to save under that key before calling
    // this.
    pa::BytesResult bytes = crypto.Base64Decode(prefs.values.at(key));
    EXPECT_TRUE(bytes) << bytes.error;
    LocalDataCreater store;
    // Decryptore works in place: the cipher bytes in the result are replaced by the plain ones
    // returned below.
    EXPECT_TRUE(store.Decryptore(bytes.bytes)) << store.LastError();
    return bytes.bytes;
  }

  pa::OpenSslCrypto crypto;
  pa::testing::MemoryPrefs prefs;
  const AccountData account{"202612184711", "123456789"};
};

#if PA_LOCAL_STORE_IS_DEFAULT
// The stored form is what existing installs hold: any change of packing, buffer size, cipher,
// key derivation or encoding breaks every stored account, and this text catches it.
TEST_F(LocalDataCreaterTest, StoredAccountMatchesTheGoldenText) {
  LocalDataCreater store;
  ASSERT_TRUE(store.Save("account", account)) << store.LastError();
  const std::string& stored = prefs.values.at("account");
  // 256 packed bytes gain one 16-byte padding block under AES-CBC, giving 272. Base64 turns 272
  // bytes into 91 groups of 4 characters, which is 364.
  EXPECT_EQ(stored.size(), 364u);
  EXPECT_EQ(stored,
            "ewUvFT4dfTNkcGi2CAUBuxYG0272csmtxt0mfB/+xKJF56IWbg/sxn3MG+mp9NcQv9NLxAzRyM6q3mH/"
            "YHe8CuJc3K7PraHRx8YiBd6h0qT3hA+XBKlrNzz3VRCMFY5YuLpO95yyJ7DR8eQ/bvkvuK4hOc0veo25m3d6"
            "3HQaYKcAPFl6WmhC6lJYT8xfAR5z8L1wcU6vGlp6IkrIbk+hSJexq3IwmNqZQBh4cPZH0G016RmXnJvcPQUe"
            "RMTVLBMB7RVZiCOzmUrqRS0s2pMfn+ab5QAG9D2VfwcIcF44KyQN+jnVVX+l8nMze1ifGEOExaUUEt/"
            "X7V37Dfhz8Q60kSpZHgW1JPnCQ/G9Dpsz4kE=");
  LocalLoad<AccountData> back = store.Load<AccountData>("account");
  ASSERT_FALSE(back.Unreadable()) << back.error;
  EXPECT_EQ(back.record, account);
}
#endif

TEST_F(LocalDataCreaterTest, StoredAccountDecryptsToItsPackingThenZerosUpTo256Bytes) {
  ASSERT_TRUE(LocalDataCreater().Save("account", account));
  pa::Bytes plain = DecryptStored("account");
  ASSERT_EQ(plain.size(), 256u);
  // 0x92 opens an array of two, 0xac a string of 12 bytes and 0xa9 one of 9. The literals are
  // split because a hex escape takes in the digits after it: "\xac2026" would be read as one
  // oversized escape.
  const std::string packed =
      "\x92\xac"
      "202612184711"
      "\xa9"
      "123456789";
  // The cast matters where char is signed: 0x92 would otherwise be negative and never equal the
  // byte 146.
  ASSERT_TRUE(std::equal(packed.begin(), packed.end(), plain.begin(),
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
  for (std::size_t i = packed.size(); i < plain.size(); ++i)
    ASSERT_EQ(plain[i], 0) << i;
}

TEST_F(LocalDataCreaterTest, KeyAndVectorAreOne32ByteDerivationSplitInHalves) {
  const pa::Bytes salt{'s', 'a', 'l', 't'};
  pa::BytesResult stream =
      crypto.Pbkdf2HmacSha1("word", salt, LocalDataCreater::ITERATION_COUNT, 32);
  ASSERT_TRUE(stream);
  pa::Bytes key(stream.bytes.begin(), stream.bytes.begin() + 16);
  pa::Bytes iv(stream.bytes.begin() + 16, stream.bytes.end());
  // Bytes 16..19 close the first HMAC block, so a second derivation of 16 bytes would differ.
  pa::BytesResult separate =
      crypto.Pbkdf2HmacSha1("word", salt, LocalDataCreater::ITERATION_COUNT, 16);
  ASSERT_TRUE(separate);
  // A shorter derivation is a prefix of the longer one, so a separate 16-byte call for the vector
  // would just return the key again.
  ASSERT_EQ(separate.bytes, key);

  pa::Bytes data{1, 2, 3};
  LocalDataCreater store("word", "salt");
  // Three bytes become one padded 16-byte block in the same buffer, and the decryption below
  // shrinks it back to three.
  ASSERT_TRUE(store.Encryptor(data));
  pa::BytesResult expected = crypto.AesCbcEncrypt(key, iv, pa::Bytes{1, 2, 3});
  ASSERT_TRUE(expected);
  EXPECT_EQ(data, expected.bytes);
  ASSERT_TRUE(store.Decryptore(data));
  EXPECT_EQ(data, (pa::Bytes{1, 2, 3}));
}

TEST_F(LocalDataCreaterTest, LoadOfNothingStoredIsNoRecordAndNoError) {
  LocalDataCreater store;
  // An empty value counts as nothing stored, just like an absent key. Neither may look like
  // damage, since callers treat Unreadable differently from a first start.
  prefs.values["empty"] = "";
  for (const char* key : {"account", "empty"}) {
    LocalLoad<AccountData> loaded = store.Load<AccountData>(key);
    EXPECT_FALSE(loaded.record) << key;
    EXPECT_FALSE(loaded.Unreadable()) << key;
  }
}

TEST_F(LocalDataCreaterTest, SaveReplacesAndDeleteRemoves) {
  LocalDataCreater store;
  ASSERT_TRUE(store.Save("account", account));
  const AccountData other{"2026121942", "7"};
  ASSERT_TRUE(store.Save("account", other));
  EXPECT_EQ(store.Load<AccountData>("account").record, other);
  store.Delete("account");
  EXPECT_FALSE(store.Load<AccountData>("account").record);
  EXPECT_FALSE(prefs.HasKey("account"));
}

TEST_F(LocalDataCreaterTest, RefusedWriteReportsFalseAndKeepsThePreviousValue) {
  LocalDataCreater store;
  ASSERT_TRUE(store.Save("account", account));
  const std::string before = prefs.values.at("account");
  // From here the store rejects writes. Save has to pass on the store's own reason and leave the
  // earlier text byte for byte as it was.
  prefs.refuseWrites = true;
  EXPECT_FALSE(store.Save("account", AccountData{"x", "y"}));
  EXPECT_NE(store.LastError().find("disk full"), std::string::npos);
  EXPECT_EQ(prefs.values.at("account"), before);
}

TEST_F(LocalDataCreaterTest, UnreadableStoredTextIsAnErrorNotAFirstStart) {
  // A value encrypted under other settings, a valid one cut short, text that is not Base64,
  // and a valid encryption of bytes that are not an account.
  ASSERT_TRUE(LocalDataCreater("other", "settings").Save("foreign", account));
  ASSERT_TRUE(LocalDataCreater().Save("good", account));
  // 344 characters are still whole Base64 groups, so decoding succeeds. They give 258 bytes, which
  // is not a multiple of 16, so the failure comes from decryption.
  prefs.values["cut"] = prefs.values["good"].substr(0, 344);
  prefs.values["text"] = "this is not base64!";
  // A well-formed array of three strings. It decrypts and parses, and is refused only because an
  // account has two properties.
  pa::Bytes notAccount{0x93, 0xa1, 'a', 0xa1, 'b', 0xa1, 'c'};
  LocalDataCreater store;
  ASSERT_TRUE(store.Encryptor(notAccount));
  prefs.values["shape"] = crypto.Base64Encode(notAccount);

  struct Case {
    const char* key;
    const char* reason;
  };
  // The reason text shows which stage stopped the load: decoding, decryption or the shape of the
  // record.
  for (const Case& c : {Case{"foreign", "decrypt"}, Case{"cut", "decrypt"}, Case{"text", "Base64"},
                        Case{"shape", "2 properties"}}) {
    LocalLoad<AccountData> loaded = store.Load<AccountData>(c.key);
    EXPECT_TRUE(loaded.Unreadable()) << c.key;
    EXPECT_FALSE(loaded.record) << c.key;
    EXPECT_NE(loaded.error.find(c.reason), std::string::npos) << c.key << ": " << loaded.error;
  }
  EXPECT_EQ(prefs.values.count("text"), 1u) << "Load must write nothing";
}

}  // namespace
