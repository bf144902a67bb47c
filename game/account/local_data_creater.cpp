/*
 * Turns a record's packed bytes into text in the preference store and back. Saving encrypts the
 * bytes, encodes them and writes the text; loading runs those steps backwards and then unpacks the
 * properties. Both directions first derive the key and vector through SetUp, so a record can be
 * read only with the password, salt and iteration count it was written under.
 */
#include "game/account/local_data_creater.h"

#include <utility>

#include "platform/crypto.h"
#include "platform/prefs.h"

#if !defined(PA_LOCAL_STORE_PASSWORD) || !defined(PA_LOCAL_STORE_SALT)
#error "the local store's password and salt are build settings (PA_LOCAL_STORE_PASSWORD/SALT)"
#endif

namespace {
constexpr std::size_t kKeySize = 16;  // AES-128
constexpr std::size_t kIvSize = 16;   // one AES block
}  // namespace

LocalDataCreater::LocalDataCreater()
    : LocalDataCreater(PA_LOCAL_STORE_PASSWORD, PA_LOCAL_STORE_SALT) {}

// bSalt is built from this->salt because the parameter of that name has already been moved from.
// This relies on salt being declared before bSalt, since members are initialised in declaration
// order.
LocalDataCreater::LocalDataCreater(std::string pass, std::string salt)
    : pass(std::move(pass)), salt(std::move(salt)), bSalt(this->salt.begin(), this->salt.end()) {}

bool LocalDataCreater::SetUp() {
  // Key and vector are one 32-byte PBKDF2 stream split 16/16, not two derivations.
  pa::BytesResult derived =
      pa::Crypto().Pbkdf2HmacSha1(pass, bSalt, ITERATION_COUNT, kKeySize + kIvSize);
  if (!derived) {
    lastError_ = derived.error;
    return false;
  }
  key_.assign(derived.bytes.begin(), derived.bytes.begin() + kKeySize);
  iv_.assign(derived.bytes.begin() + kKeySize, derived.bytes.end());
  return true;
}

bool LocalDataCreater::Encryptor(std::vector<std::uint8_t>& data) {
  if (!SetUp()) return false;
  pa::BytesResult out = pa::Crypto().AesCbcEncrypt(key_, iv_, data);
  if (!out) {
    lastError_ = out.error;
    return false;
  }
  data = std::move(out.bytes);
  return true;
}

bool LocalDataCreater::Decryptore(std::vector<std::uint8_t>& data) {
  if (!SetUp()) return false;
  pa::BytesResult out = pa::Crypto().AesCbcDecrypt(key_, iv_, data);
  if (!out) {
    lastError_ = out.error;
    return false;
  }
  data = std::move(out.bytes);
  return true;
}

bool LocalDataCreater::SaveBuffer(std::string_view storeKey, std::vector<std::uint8_t> plaintext) {
  if (!Encryptor(plaintext)) return false;
  // A record that fits the 256-byte working buffer encrypts to 272 bytes, as the padding adds a
  // whole block to a full one, and becomes 364 characters of Base64.
  pa::PrefsStatus status = pa::Prefs().SetString(storeKey, pa::Crypto().Base64Encode(plaintext));
  if (!status) {
    lastError_ = status.error;
    return false;
  }
  return true;
}

std::optional<MsgPackProperties> LocalDataCreater::LoadProperties(std::string_view storeKey,
                                                                  std::string& error) {
  const std::string text = pa::Prefs().GetString(storeKey, "");
  // Missing and empty text both give nullopt with `error` untouched, which Load reports as no
  // record.
  if (text.empty()) return std::nullopt;
  pa::BytesResult bytes = pa::Crypto().Base64Decode(text);
  if (!bytes) {
    error = "not Base64: " + bytes.error;
    return std::nullopt;
  }
  if (!Decryptore(bytes.bytes)) {
    error = "does not decrypt: " + lastError_;
    return std::nullopt;
  }
  MsgPackReadResult read = ReadMsgPackProperties(bytes.bytes);
  if (!read.error.empty()) {
    error = "does not unpack: " + read.error;
    return std::nullopt;
  }
  return std::move(read.properties);
}

void LocalDataCreater::Delete(std::string_view storeKey) {
  pa::PrefsStatus status = pa::Prefs().DeleteKey(storeKey);
  if (!status) lastError_ = status.error;
}
