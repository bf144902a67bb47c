/*
 * Signs the device in to the cloud backend with a generated user name and password, registering a
 * new pair when the store holds none it can use. LoginCloud waits for CheckAccountData, which
 * settles `account` by loading the stored pair, saving one left over from an earlier attempt, or
 * going through MakeAccount, and then sends the login. The routines and the backend callbacks talk
 * through `failure`, `state`, `account` and `unstored_`. Initialize puts `state` back to Account
 * before a fresh attempt, and the caller learns the outcome through its callback, where null means
 * not signed in.
 */
#include "game/account/authentication.h"

#include <ctime>
#include <random>
#include <string_view>

#include "game/account/local_data_creater.h"
#include "platform/cloud.h"
#include "platform/crypto.h"
#include "platform/prefs.h"

namespace {

std::string TwoDigits(int value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

// Month and day are padded but the random number is not, so the length varies: 2024, 3, 7 and 42
// give "2024030742".
std::string Authentication::MakeUserID(int year, int month, int day, int random) {
  return std::to_string(year) + TwoDigits(month) + TwoDigits(day) + std::to_string(random);
}

// Draws random bytes and maps the accepted ones onto the alphabet until exactly PASSWORD_LENGTH
// characters are there. Byte 247 gives 247 % 62 = 61, the final '9', while 248 to 255 are dropped.
std::string Authentication::MakePassword() {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // 248 is the largest multiple of 62 in a byte: bytes from there on are drawn again, so every
  // character is equally likely.
  constexpr unsigned kFair = 256 / kAlphabet.size() * kAlphabet.size();
  std::string password;
  auto take = [&](std::uint8_t byte) {
    if (byte < kFair && password.size() < PASSWORD_LENGTH)
      password += kAlphabet[byte % kAlphabet.size()];
  };
  // One round falls short whenever a byte is dropped, so more follow; `take` ignores the surplus
  // once the password is full. The bound keeps a source that returns too few usable bytes from
  // looping forever.
  for (int round = 0; round < 8 && password.size() < PASSWORD_LENGTH; ++round) {
    pa::BytesResult bytes = pa::Crypto().SecureRandomBytes(PASSWORD_LENGTH);
    if (!bytes) {
      pa::Debug::LogError("account: the secure random source failed (" + bytes.error + ")");
      break;
    }
    for (const auto byte : bytes.bytes)
      take(byte);
  }
  if (password.size() < PASSWORD_LENGTH) {
    pa::Debug::LogError("account: the rest of the password comes from the system device");
    std::random_device device;
    while (password.size() < PASSWORD_LENGTH)
      take(static_cast<std::uint8_t>(device()));
  }
  return password;
}

// Seeds the generator for the number in the user name; the password does not use it. Bytes 1, 2,
// 0, 0 make the seed 1 + 2 * 256 = 513.
std::mt19937 Authentication::GetRandom() {
  pa::BytesResult bytes = pa::Crypto().SecureRandomBytes(4);
  std::uint32_t seed = 0;
  if (bytes && bytes.bytes.size() == 4) {
    // Little-endian, as the signed 32-bit seed it stands for.
    seed = static_cast<std::uint32_t>(bytes.bytes[0]) |
           static_cast<std::uint32_t>(bytes.bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes.bytes[2]) << 16 |
           static_cast<std::uint32_t>(bytes.bytes[3]) << 24;
  } else {
    pa::Debug::LogError("account: the secure random source failed (" + bytes.error +
                        "), seeding from the system device instead");
    seed = std::random_device{}();
  }
  return std::mt19937(seed);
}

namespace {

// A free key made from `baseKey`: itself, then with .1, .2, ... when taken.
std::string FreeKey(const std::string& baseKey) {
  std::string key = baseKey;
  for (int n = 1; pa::Prefs().HasKey(key); ++n)
    key = baseKey + "." + std::to_string(n);
  return key;
}

// Tells an outage or an unintelligible answer from a real refusal, so that a stored account is not
// called unknown just because the backend could not be reached.
bool IsUnreachable(const pa::CloudError& error) {
  using Code = pa::CloudError::Code;
  return error.code == Code::Network || error.code == Code::Server ||
         error.code == Code::BadResponse;
}

}  // namespace

// Moves the raw stored account to a free key and returns that key, or an empty string on failure.
std::string Authentication::SetAside(const std::string& baseKey) {
  pa::PreferenceStore& prefs = pa::Prefs();
  const std::string key = FreeKey(baseKey);
  pa::PrefsStatus kept = prefs.SetString(key, prefs.GetString(ACCOUNT_KEY));
  // Deleted only after the copy succeeded, so a failed write leaves the account where it was.
  if (kept) kept = prefs.DeleteKey(ACCOUNT_KEY);
  if (!kept) {
    pa::Debug::LogError("account: the stored account could not be kept aside: " + kept.error);
    return {};
  }
  return key;
}

// For a stored pair the backend refused. Clearing `account` and ACCOUNT_KEY makes the next
// CheckAccountData register a new pair; on false both are left for the caller to deal with.
bool Authentication::SetAsideUnknownAccount() {
  const std::string key = SetAside(UNKNOWN_ACCOUNT_KEY);
  if (key.empty()) return false;
  pa::Debug::LogWarning("account: the backend does not know the stored account; kept it under \"" +
                        key + "\" and registering a new one");
  account = nullptr;
  return true;
}

// Holds the calling routine, frame by frame, until AcknowledgeNotice empties the notice. An empty
// message does not wait at all.
pa::Routine Authentication::Tell(std::string message) {
  notice_ = std::move(message);
  while (!notice_.empty())
    co_await pa::NextFrame{};
}

void Authentication::AcknowledgeNotice() {
  notice_.clear();
}

// Retries the save of a pair the backend already accepted. On failure `unstored_` keeps it for the
// next attempt; on success the move empties `unstored_`, so it is not saved twice.
bool Authentication::KeepUnstored() {
  LocalDataCreater store;
  if (!store.Save(ACCOUNT_KEY, *unstored_)) {
    pa::Debug::LogWarning("account: the new account is still not stored: " + store.LastError());
    return false;
  }
  account = std::move(unstored_);
  state = State::Login;
  return true;
}

pa::Routine Authentication::CheckAccountData() {
  // LoginCloud reads any reason left here as a failed sign-up, so one from an earlier attempt must
  // not linger.
  failure = Failure::None;
  LocalDataCreater local;
  LocalLoad<AccountData> loaded = local.Load<AccountData>(ACCOUNT_KEY);
  if (loaded.record) {
    account = std::make_shared<AccountData>(*loaded.record);
    co_return;
  }
  // Registered earlier in this run but not kept: keep that one rather than register another.
  if (unstored_) {
    if (!KeepUnstored()) failure = Failure::NotStored;
    co_return;
  }
  if (loaded.Unreadable()) {
    // Told first, kept aside under the key named, so the player knows where the old one is.
    const std::string key = FreeKey(UNREADABLE_ACCOUNT_KEY);
    co_await Tell(std::string(UNREADABLE_ACCOUNT_TEXT_1) + key + UNREADABLE_ACCOUNT_TEXT_2);
    // Registering now would save the new pair over the unreadable one, so without a copy kept
    // aside the attempt ends here.
    if (SetAside(UNREADABLE_ACCOUNT_KEY).empty()) {
      failure = Failure::NotStored;
      co_return;
    }
    pa::Debug::LogWarning("account: the stored account cannot be read (" + loaded.error +
                          "); kept it under \"" + key + "\" and registering a new one");
  } else if (const std::string aside = pa::Prefs().KeptAside(); !aside.empty() && !toldOfPrefs_) {
    // Set before the wait, so a later attempt on this object does not repeat the notice.
    toldOfPrefs_ = true;
    co_await Tell(std::string(PREFS_KEPT_ASIDE_TEXT_1) + aside + PREFS_KEPT_ASIDE_TEXT_2);
  }
  co_await MakeAccount();
}

pa::Routine Authentication::MakeAccount() {
  auto fresh = std::make_shared<AccountData>();
  const std::time_t now = std::time(nullptr);
  std::tm local_date{};
  localtime_r(&now, &local_date);
  {
    std::mt19937 random = GetRandom();
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean March 2024. Both ends of the
    // random range are included.
    fresh->UserID = MakeUserID(local_date.tm_year + 1900, local_date.tm_mon + 1, local_date.tm_mday,
                               std::uniform_int_distribution<int>(0, 999999)(random));
  }
  fresh->Password = MakePassword();
  account = fresh;

  pa::Answer<pa::CloudError> signedUp;
  // The answer may arrive after this object is destroyed. The handle then yields null, while the
  // captured `fresh` still lets the accepted pair be stored.
  pa::Handle<Authentication> self(this);
  pa::Cloud().SignUp(
      fresh->UserID, fresh->Password, signedUp.Callback([fresh, self](const pa::CloudError& error) {
        Authentication* auth = self.get();
        if (error) {
          pa::Debug::Log("新規登録に失敗: " + error.message);
          if (auth)
            auth->failure = IsUnreachable(error) ? Failure::Unreachable : Failure::SignUpRefused;
        } else {
          pa::Debug::Log("新規登録に成功");
          LocalDataCreater store;
          if (!store.Save(ACCOUNT_KEY, *fresh)) {
            pa::Debug::LogWarning("account: the new account was not stored: " + store.LastError());
            // Not played on: a character made now would be lost at the next start.
            if (auth) {
              auth->failure = Failure::NotStored;
              auth->unstored_ = fresh;
              // With no account LoginCloud stops before the login; `unstored_` carries the pair to
              // the next attempt.
              auth->account = nullptr;
            }
          } else if (auth) {
            auth->state = State::Login;
          }
        }
      }));
  // Resumes once the callback has run, so LoginCloud finds `failure`, `state` and `account`
  // settled.
  co_await signedUp;
}

pa::Routine Authentication::FailLater(LoginCallback callback) {
  co_await pa::NextFrame{};
  if (callback) callback(nullptr);
}

pa::Routine Authentication::LoginCloud(LoginCallback callback) {
  pa::Cloud().SetResponseValidation(true);
  co_await CheckAccountData();
  // The callback below shares ownership of this pair, so the raw pointer it hands out stays valid
  // during the call even if `account` is replaced meanwhile.
  std::shared_ptr<AccountData> signingIn = account;
  if (!signingIn) {
    // Nothing that could be kept to sign in with; the answer still comes in a later frame.
    StartRoutine(FailLater(std::move(callback)));
    co_return;
  }
  // A pair whose sign-up failed is still sent, and fails; the reason stays the sign-up's.
  const bool signUpFailed = failure != Failure::None;
  // Saving a new pair moves `state` to Login. A refusal of a pair registered moments ago therefore
  // counts as Unreachable, not UnknownAccount, and does not suggest that a stored account was
  // lost.
  const bool fromStore = state == State::Account;
  pa::Handle<Authentication> self(this);
  pa::Cloud().LogIn(
      signingIn->UserID, signingIn->Password,
      [self, signingIn, callback, signUpFailed, fromStore](const pa::CloudError& error) {
        Authentication* auth = self.get();
        if (error) {
          pa::Debug::Log("ログインに失敗: " + error.message);
          if (auth && !signUpFailed) {
            // Locked after guesses by someone else: the account is still the player's.
            auth->failure = error.code == pa::CloudError::Code::TooManyAttempts ? Failure::LockedOut
                            : IsUnreachable(error) || !fromStore ? Failure::Unreachable
                                                                 : Failure::UnknownAccount;
          }
          if (callback) callback(nullptr);
        } else if (signUpFailed) {
          // Registered after all, but never stored: not an account to play on.
          pa::Debug::Log("ログインに成功！");
          if (callback) callback(nullptr);
        } else {
          pa::Debug::Log("ログインに成功！");
          if (callback) callback(signingIn.get());
        }
      });
}

// The callback captures nothing of this object, so OnDestroy can start a logout whose answer comes
// later.
void Authentication::LogoutCloud() {
  pa::Cloud().LogOut([](const pa::CloudError& error) {
    if (error) {
      pa::Debug::Log("ログアウトに失敗: " + error.message);
    } else {
      pa::Debug::Log("ログアウトに成功");
    }
  });
}

// Leaves `unstored_` alone, so a registered but unsaved pair survives into the next attempt.
void Authentication::Initialize() {
  state = State::Account;
  account = nullptr;
}

void Authentication::OnDestroy() {
  // At the end of a run the backend may already be gone (tests tear it down first).
  if (pa::services().cloud) LogoutCloud();
}
