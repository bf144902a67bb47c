#pragma once

// The generated sign-in pair of this device, kept encrypted in the local store.

#include <optional>
#include <string>

#include "game/account/msgpack_array.h"

class AccountData {
 public:
  std::string UserID;    // the user name at the cloud backend
  std::string Password;  // the password at the cloud backend

  bool operator==(const AccountData&) const = default;

  // The stored properties in declared order: UserID, then Password.
  MsgPackProperties ToProperties() const;
  // A stored nil reads as an empty string. Fails (nullopt, with the reason) on any other shape.
  static std::optional<AccountData> FromProperties(const MsgPackProperties& properties,
                                                   std::string& error);
};
