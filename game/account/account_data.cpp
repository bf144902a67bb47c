/*
 * Turns an account into the two-element array that is stored, and back; values are known by
 * position alone, so both directions must keep the same order.
 */
#include "game/account/account_data.h"

MsgPackProperties AccountData::ToProperties() const {
  return {UserID, Password};
}

std::optional<AccountData> AccountData::FromProperties(const MsgPackProperties& properties,
                                                       std::string& error) {
  if (properties.size() != 2) {
    error =
        "an account has 2 properties, the stored array has " + std::to_string(properties.size());
    return std::nullopt;
  }
  AccountData account;
  account.UserID = properties[0].value_or("");
  account.Password = properties[1].value_or("");
  return account;
}
