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
  // Why the last sign-in gave no account, so the title can tell the player.
  enum class Failure {
    None,
    Unreachable,     // the backend did not answer (or failed on its side)
    UnknownAccount,  // the backend does not know the stored account
    SignUpRefused,   // the backend refused to register a new account
    NotStored,       // a new account could not be kept on the device
    LockedOut,       // the backend takes no log-in of the account for a while
  };

  // Where the account is kept in the preference store.
  static constexpr const char* ACCOUNT_KEY = "account";
  // An account that cannot be read is moved here (with a number when taken) rather than lost.
  static constexpr const char* UNREADABLE_ACCOUNT_KEY = "account.unreadable";
  // An account that the backend does not know is moved here when the player takes a new one.
  static constexpr const char* UNKNOWN_ACCOUNT_KEY = "account.unknown";

  // What the player reads before a new account replaces one that could not be read; the key
  // or file kept aside goes between the two halves.
  static constexpr const char* UNREADABLE_ACCOUNT_TEXT_1 =
      "端末のアカウントを読み込めませんでした\nprefs.json の「";
  static constexpr const char* UNREADABLE_ACCOUNT_TEXT_2 = "」に残して\n新しいアカウントを作ります";
  static constexpr const char* PREFS_KEPT_ASIDE_TEXT_1 = "設定ファイルが壊れていたので\n";
  static constexpr const char* PREFS_KEPT_ASIDE_TEXT_2 =
      "\nとして残しました\n新しいアカウントを作ります";

  using LoginCallback = std::function<void(const AccountData* account)>;

  // Set when a new account was registered and stored in this run; read by nothing.
  State state = State::Account;
  // The account of this run; null until the first LoginCloud, and after Initialize.
  std::shared_ptr<AccountData> account;
  // Set when the last LoginCloud called back with null.
  Failure failure = Failure::None;

  // Ends as soon as the log-in request is sent; `callback` runs exactly once, later, with the
  // account on success or null on failure.
  pa::Routine LoginCloud(LoginCallback callback);
  void LogoutCloud();
  void Initialize();

  // A word the player must read before a new account is made in place of one that could not be
  // read; LoginCloud waits on it until AcknowledgeNotice. Empty when there is none.
  const std::string& Notice() const { return notice_; }
  void AcknowledgeNotice();
  // The player chose a new account over the one the backend does not know: the stored one is
  // kept under UNKNOWN_ACCOUNT_KEY and the next LoginCloud registers another. False (and
  // nothing moved) when the store refuses.
  bool SetAsideUnknownAccount();

  // A generated user name: the local date as yyyyMMdd, then the random part without zeros
  // in front.
  static std::string MakeUserID(int year, int month, int day, int random);
  // A generated password: PASSWORD_LENGTH letters and digits straight from the secure random
  // source, about 119 bits, so guessing it online at the backends' rate limits and lock-outs
  // takes far longer than the game will run. (The user names are public in the ranking.)
  static constexpr std::size_t PASSWORD_LENGTH = 20;
  static std::string MakePassword();

  void OnDestroy() override;

 private:
  pa::Routine CheckAccountData();
  // A generator seeded from 4 bytes of the secure random source; one per generated number.
  static std::mt19937 GetRandom();
  // Moves the stored account under a free key made from `baseKey`; the key used, or empty
  // when the store refused.
  std::string SetAside(const std::string& baseKey);
  // Waits until the player has read `message`.
  pa::Routine Tell(std::string message);
  // Registers a new pair and keeps it on the device; failure says why not.
  pa::Routine MakeAccount();
  // Calls back with null in the next frame: there was nothing to log in with.
  pa::Routine FailLater(LoginCallback callback);
  // Stores a registered pair that could not be kept before; false when it still cannot be.
  bool KeepUnstored();

  std::string notice_;
  // Once per run: a preference file that was kept aside at start is told of one time.
  bool toldOfPrefs_ = false;
  // Registered with the backend in this run but not yet kept on the device.
  std::shared_ptr<AccountData> unstored_;
};
