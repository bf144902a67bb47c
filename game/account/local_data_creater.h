#pragma once

// Records kept on the device, encrypted, in the preference store: the MessagePack array of a
// record's properties, its whole 256-byte working buffer encrypted with AES-128-CBC (PKCS#7)
// under a key and vector derived with PBKDF2-HMAC-SHA1, stored as standard Base64 text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/account/msgpack_array.h"

// What Load found: no record (first start), a record, or why the stored text is unreadable.
template <class T>
struct LocalLoad {
  std::optional<T> record;
  std::string error;  // set only when something is stored but cannot be read

  bool Unreadable() const { return !error.empty(); }
};

class LocalDataCreater {
 public:
  static constexpr int ITERATION_COUNT = 1000;

  // With the password and salt of the build; every build that must read the stored
  // records has to use the same ones.
  LocalDataCreater();
  LocalDataCreater(std::string pass, std::string salt);

  // A record type offers ToProperties() and static FromProperties(properties, error).
  template <class T>
  bool Save(std::string_view key, const T& data) {
    MsgPackWriter writer;
    writer.WriteProperties(data.ToProperties());
    return SaveBuffer(key, writer.Buffer());
  }

  template <class T>
  LocalLoad<T> Load(std::string_view key) {
    LocalLoad<T> result;
    std::optional<MsgPackProperties> properties = LoadProperties(key, result.error);
    if (!properties) return result;
    result.record = T::FromProperties(*properties, result.error);
    if (!result.record && result.error.empty()) result.error = "the record does not unpack";
    return result;
  }

  void Delete(std::string_view key);

  // Both replace `data` in place; false (with LastError) when the cipher refuses it.
  bool Encryptor(std::vector<std::uint8_t>& data);
  bool Decryptore(std::vector<std::uint8_t>& data);

  // Why the last Save, Encryptor or Decryptore failed.
  const std::string& LastError() const { return lastError_; }

 private:
  bool SetUp();
  bool SaveBuffer(std::string_view key, std::vector<std::uint8_t> plaintext);
  // nullopt with an empty `error` when nothing is stored.
  std::optional<MsgPackProperties> LoadProperties(std::string_view key, std::string& error);

  const std::string pass;
  const std::string salt;
  std::vector<std::uint8_t> bSalt;
  // The cipher's key and vector, derived anew by every SetUp.
  std::vector<std::uint8_t> key_;
  std::vector<std::uint8_t> iv_;
  std::string lastError_;
};
