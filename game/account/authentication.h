#pragma once

// The sign-in without a form: the first start makes up a user name and password, registers
// them with the cloud backend and keeps them encrypted on the device; every start logs in
// with the stored pair.

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "game/account/account_data.h"
#include "platform/engine.h"

class Authentication : public pa::Component {
 public:
  enum class State { Account = 0, Login = 1 };

  // Where the account is kept in the preference store.
  static constexpr const char* ACCOUNT_KEY = "account";
  // An account that cannot be read is moved here (with a number when taken) rather than lost.
  static constexpr const char* UNREADABLE_ACCOUNT_KEY = "account.unreadable";

  using LoginCallback = std::function<void(const AccountData* account)>;

  // Set when a new account was registered and stored in this run; read by nothing.
  State state = State::Account;
  // The account of this run; null until the first LoginCloud, and after Initialize.
  std::shared_ptr<AccountData> account;

  // Ends as soon as the log-in request is sent; `callback` runs exactly once, later, with the
  // account on success or null on failure.
  pa::Routine LoginCloud(LoginCallback callback);
  void LogoutCloud();
  void Initialize();

  // A generated user name: the local date as yyyyMMdd, then the random part without zeros
  // in front.
  static std::string MakeUserID(int year, int month, int day, int random);

  void OnDestroy() override;

 private:
  pa::Routine CheckAccountData();
  // A generator seeded from 4 bytes of the secure random source; one per generated number.
  static std::mt19937 GetRandom();
  // Keeps an unreadable stored account under another key and clears "account".
  void SetAsideUnreadable(const std::string& why);
};
