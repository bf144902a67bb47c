#include "game/account/authentication.h"

#include <ctime>

#include "game/account/local_data_creater.h"
#include "platform/cloud.h"
#include "platform/crypto.h"
#include "platform/prefs.h"

namespace {

std::string TwoDigits(int value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

std::string Authentication::MakeUserID(int year, int month, int day, int random) {
  return std::to_string(year) + TwoDigits(month) + TwoDigits(day) + std::to_string(random);
}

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

void Authentication::SetAsideUnreadable(const std::string& why) {
  pa::PreferenceStore& prefs = pa::Prefs();
  const std::string text = prefs.GetString(ACCOUNT_KEY);
  std::string key = UNREADABLE_ACCOUNT_KEY;
  for (int n = 1; prefs.HasKey(key); ++n)
    key = std::string(UNREADABLE_ACCOUNT_KEY) + "." + std::to_string(n);
  pa::PrefsStatus kept = prefs.SetString(key, text);
  if (kept) {
    (void)prefs.DeleteKey(ACCOUNT_KEY);
    pa::Debug::LogWarning("account: the stored account cannot be read (" + why +
                          "); kept it under \"" + key + "\" and registering a new one");
  } else {
    pa::Debug::LogError("account: the stored account cannot be read (" + why +
                        ") nor kept aside (" + kept.error + "); registering a new one");
  }
}

pa::Routine Authentication::CheckAccountData() {
  LocalDataCreater local;
  LocalLoad<AccountData> loaded = local.Load<AccountData>(ACCOUNT_KEY);
  if (loaded.record) {
    account = std::make_shared<AccountData>(*loaded.record);
    co_return;
  }
  if (loaded.Unreadable()) SetAsideUnreadable(loaded.error);

  auto fresh = std::make_shared<AccountData>();
  const std::time_t now = std::time(nullptr);
  std::tm local_date{};
  localtime_r(&now, &local_date);
  {
    std::mt19937 random = GetRandom();
    fresh->UserID = MakeUserID(local_date.tm_year + 1900, local_date.tm_mon + 1, local_date.tm_mday,
                               std::uniform_int_distribution<int>(0, 999999)(random));
  }
  {
    std::mt19937 random = GetRandom();
    fresh->Password = std::to_string(std::uniform_int_distribution<int>(0, 999999999)(random));
  }
  account = fresh;

  // Shared with the backend's callback, which may outlive this routine.
  auto answered = std::make_shared<bool>(false);
  pa::Handle<Authentication> self(this);
  pa::Cloud().SignUp(
      fresh->UserID, fresh->Password, [answered, fresh, self](const pa::CloudError& error) {
        if (error) {
          pa::Debug::Log("新規登録に失敗: " + error.message);
        } else {
          pa::Debug::Log("新規登録に成功");
          LocalDataCreater store;
          if (!store.Save(ACCOUNT_KEY, *fresh)) {
            pa::Debug::LogWarning("account: the new account was not stored: " + store.LastError());
          }
          if (Authentication* auth = self.get()) auth->state = State::Login;
        }
        *answered = true;
      });
  while (!*answered)
    co_await pa::NextFrame{};
}

pa::Routine Authentication::LoginCloud(LoginCallback callback) {
  pa::Cloud().SetResponseValidation(true);
  co_await CheckAccountData();
  std::shared_ptr<AccountData> signingIn = account;
  pa::Cloud().LogIn(signingIn->UserID, signingIn->Password,
                    [signingIn, callback](const pa::CloudError& error) {
                      if (error) {
                        pa::Debug::Log("ログインに失敗: " + error.message);
                        if (callback) callback(nullptr);
                      } else {
                        pa::Debug::Log("ログインに成功！");
                        if (callback) callback(signingIn.get());
                      }
                    });
}

void Authentication::LogoutCloud() {
  pa::Cloud().LogOut([](const pa::CloudError& error) {
    if (error) {
      pa::Debug::Log("ログアウトに失敗: " + error.message);
    } else {
      pa::Debug::Log("ログアウトに成功");
    }
  });
}

void Authentication::Initialize() {
  state = State::Account;
  account = nullptr;
}

void Authentication::OnDestroy() {
  // At the end of a run the backend may already be gone (tests tear it down first).
  if (pa::services().cloud) LogoutCloud();
}
