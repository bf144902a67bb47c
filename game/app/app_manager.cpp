/*
 * Takes the game through sign-in, version data and player data, and handles saves and a timed
 * buff. Each loading step moves loginState on from its request's callback. ResetApp puts the state
 * back to None and raises signInGeneration_, so answers to requests sent before it are dropped.
 * Failed saves leave flags that RetrySaves reads. The buff's time lives in the preference store as
 * one 64-bit number.
 */
#include "game/app/app_manager.h"

#include <charconv>
#include <ctime>

#include "game/account/authentication.h"
#include "game/app/load_manager.h"
#include "game/app/scene_manager.h"
#include "game/records/player_data.h"
#include "game/records/version_data.h"
#include "game/records/zonbi_data.h"
#include "platform/prefs.h"
#include "platform/url_escape.h"

#if !defined(PA_SOCIAL_POST_URL)
#error "the social network's address is a build setting (PA_SOCIAL_POST_URL)"
#endif

namespace {

using Clock = AppManager::Clock;

// Ticks from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;
// The stored number holds 100-nanosecond ticks in its low 62 bits and the kind of time in the top
// two: bit 63 for local, bit 62 for UTC, neither when no zone is stated.
constexpr std::uint64_t kTicksMask = (std::uint64_t{1} << 62) - 1;
constexpr std::uint64_t kLocalBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kUtcBit = std::uint64_t{1} << 62;
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;

Clock::time_point FromLocalWallClock(int year, int month, int day, int hour, int minute,
                                     int second) {
  std::tm wall{};
  wall.tm_year = year - 1900;
  wall.tm_mon = month - 1;
  wall.tm_mday = day;
  wall.tm_hour = hour;
  wall.tm_min = minute;
  wall.tm_sec = second;
  // A negative value lets mktime decide from the date whether daylight saving applies; 0 would
  // shift summer times in zones that have it.
  wall.tm_isdst = -1;
  return Clock::from_time_t(std::mktime(&wall));
}

}  // namespace

AppManager::AppManager() : ZonbiData(std::make_shared<::ZonbiData>()) {}
AppManager::~AppManager() = default;

void AppManager::Awake() {
  pa::Object::DontDestroyOnLoad(gameObject());
  auth = gameObject()->AddComponent<Authentication>();
  SceneManager = gameObject()->AddComponent<::SceneManager>();
  UpdateSaveItemBuffTime();
  pa::Application::SetTargetFrameRate(30);
  const auto sinceEpoch = Clock::now().time_since_epoch();
  // The seed is the millisecond part of the current time, 0 to 999.
  pa::Random::InitState(static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000));
}

void AppManager::OnApplicationFocus(bool focused) {
  if (focused) CheckResetApp();
}

// Starts only from None, so a call while a log-in is waiting or after one has ended does nothing.
// After a failure RetryLogin sets None first.
pa::Routine AppManager::Login() {
  if (loginState != LoginState::None) co_return;
  loginState = LoginState::LoginWait;
  pa::Handle<AppManager> self(this);
  const int generation = signInGeneration_;
  co_await auth->LoginCloud([self, generation](const AccountData* account) {
    AppManager* app = self.get();
    // The answer may come after this component is gone or after a ResetApp; without both checks an
    // old answer could set the state of a newer sign-in.
    if (!app || app->signInGeneration_ != generation) return;
    app->LoginCallback(account != nullptr);
  });
}

pa::Routine AppManager::RetryLogin() {
  if (loginState != LoginState::LoginFail) co_return;
  loginState = LoginState::None;
  co_await Login();
}

void AppManager::LoginCallback(bool signedIn) {
  if (signedIn) {
    loginState = LoginState::LoginSuccess;
    loginTime = pa::Time::realtimeSinceStartup();
  } else {
    loginState = LoginState::LoginFail;
  }
}

pa::Routine AppManager::ReqVersionData() {
  loginState = LoginState::LoadVersionDataWait;
  versionDataFailed_ = false;
  VersionData = std::make_shared<::VersionData>();
  pa::Handle<AppManager> self(this);
  const int generation = signInGeneration_;
  VersionData->Request([self, generation](bool ok) {
    AppManager* app = self.get();
    if (!app || app->signInGeneration_ != generation) return;
    if (ok) {
      app->loginState = LoginState::LoadVersionData;
    } else {
      // loginState stays at LoadVersionDataWait on failure, so this flag is what ends the loop
      // below. A new call clears it and asks again.
      app->versionDataFailed_ = true;
    }
  });
  while (!(loginState == LoginState::LoadVersionData || versionDataFailed_))
    co_await pa::NextFrame{};
}

pa::Routine AppManager::ReqPlayerData() {
  // Player data is fetched once per sign-in: success sets this flag and ResetApp clears it.
  if (bGetPlayerData) co_return;
  playerDataFailed_ = false;
  PlayerData = std::make_shared<::PlayerData>();
  pa::Handle<AppManager> self(this);
  const int generation = signInGeneration_;
  PlayerData->Request([self, generation](bool ok) {
    AppManager* app = self.get();
    if (!app || app->signInGeneration_ != generation) return;
    if (ok) {
      app->loginState = LoginState::LoadPlayerData;
      app->bGetPlayerData = true;
    } else {
      app->playerDataFailed_ = true;
    }
  });
  while (!(loginState == LoginState::LoadPlayerData || playerDataFailed_))
    co_await pa::NextFrame{};
}

bool AppManager::CheckVersion() const {
  if (IsDebug) return true;
  // The version texts must be equal, so a newer app fails as well as an older one, and so does a
  // check before version data exists.
  return VersionData && VersionData->android == pa::Application::version();
}

void AppManager::ResetApp() {
  auth->LogoutCloud();
  bGetPlayerData = false;
  loginState = LoginState::None;
  ++signInGeneration_;
  versionDataFailed_ = false;
  playerDataFailed_ = false;
  auth->Initialize();
  // Until player data is requested again, SavePlayerData starts no save and answers false.
  PlayerData = nullptr;
  SceneManager->LoadScene("title", nullptr, pa::LoadSceneMode::Single);
}

bool AppManager::CheckResetApp() {
  if (pa::Time::realtimeSinceStartup() - loginTime > RESET_SECONDS) {
    ResetApp();
    return true;
  }
  return false;
}

// `done` may be empty. A failure without a callback sets playerUnsaved_; a failure with one leaves
// the flag as it was, because the caller is told. Any success clears it.
void AppManager::SavePlayerData(std::function<void(bool)> done) {
  if (!PlayerData) {
    if (done) done(false);
    return;
  }
  pa::Handle<AppManager> self(this);
  // Must be read before `done` is moved into the lambda, which leaves the original unusable for
  // this test.
  const bool reported = static_cast<bool>(done);
  StartRoutine(PlayerData->Save([self, reported, done = std::move(done)](bool ok) {
    if (AppManager* app = self.get()) {
      // Every save writes the whole record, so the next one stores what this one could not.
      if (ok || !reported) app->playerUnsaved_ = !ok;
      app->ShowSaveNotice();
    }
    if (done) done(ok);
  }));
}

void AppManager::SaveZonbiData() {
  if (!ZonbiData) return;
  pa::Handle<AppManager> self(this);
  StartRoutine(ZonbiData->Save([self](bool ok) {
    if (AppManager* app = self.get()) {
      app->zonbiUnsaved_ = !ok;
      app->ShowSaveNotice();
    }
  }));
}

// The flags are not cleared here but by the answer of a save that succeeds, so a failed retry
// stays pending.
void AppManager::RetrySaves() {
  if (playerUnsaved_) SavePlayerData();
  if (zonbiUnsaved_) SaveZonbiData();
}

void AppManager::ShowSaveNotice() {
  if (ProgressUnsaved())
    pa::Debug::LogWarning("AppManager: progress could not be saved; it is kept and saved again");
  if (pa::GameObject* notice = saveNotice.get()) notice->SetActive(ProgressUnsaved());
}

std::int64_t AppManager::ToBinary(Clock::time_point localTime) {
  const std::int64_t ticks =
      std::chrono::duration_cast<Ticks>(localTime.time_since_epoch()).count() + kUnixEpochTicks;
  // For 1970-01-01 00:00 UTC the ticks are 621355968000000000, and setting bit 63 makes the stored
  // number -8602016068854775808. FromBinary masks the bit off and gets the same instant back.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(ticks) & kTicksMask) | kLocalBit);
}

std::optional<Clock::time_point> AppManager::FromBinary(std::int64_t stored) {
  const std::uint64_t bits = static_cast<std::uint64_t>(stored);
  const std::int64_t ticks = static_cast<std::int64_t>(bits & kTicksMask);
  const Clock::time_point instant(
      std::chrono::duration_cast<Clock::duration>(Ticks(ticks - kUnixEpochTicks)));
  if (bits & (kLocalBit | kUtcBit)) return instant;
  // No zone stated: the ticks are a wall-clock reading of this device's zone.
  const std::time_t asIfUtc = Clock::to_time_t(instant);
  // gmtime_r splits the ticks into calendar fields without a zone shift, and the same fields are
  // then read as local time: 09:00 on a device at UTC+9 becomes 00:00 UTC. The fraction of a
  // second that time_t cannot hold is added back at the end.
  std::tm wall{};
  if (!gmtime_r(&asIfUtc, &wall)) return std::nullopt;
  return FromLocalWallClock(wall.tm_year + 1900, wall.tm_mon + 1, wall.tm_mday, wall.tm_hour,
                            wall.tm_min, wall.tm_sec) +
         (instant - Clock::from_time_t(asIfUtc));
}

Clock::time_point AppManager::DefaultItemExpTime() {
  return FromLocalWallClock(2000, 1, 1, 16, 32, 0);
}

void AppManager::UpdateSaveItemBuffTime() {
  const std::string fallback = std::to_string(ToBinary(DefaultItemExpTime()));
  // A manager made without a store (tests of other parts) starts with no buff.
  const std::string text =
      pa::services().prefs ? pa::Prefs().GetString(ITEM_EXP_TIME_KEY, fallback) : fallback;
  std::int64_t stored = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), stored);
  std::optional<Clock::time_point> when;
  // from_chars also succeeds when only the front of the text is a number, so the end is checked
  // too: "123abc" would otherwise pass as 123.
  if (ec == std::errc() && end == text.data() + text.size()) when = FromBinary(stored);
  if (!when) {
    pa::Debug::LogWarning("app: stored \"ItemExpTime\" is not a date-time (\"" + text +
                          "\"); the buff counts as not granted");
    when = DefaultItemExpTime();
  }
  itemExpTime = *when;
}

void AppManager::SetExpBuffTime() {
  // Set before the store is written, so the buff counts in memory even when the write fails.
  itemExpTime = Clock::now();
  pa::PrefsStatus status =
      pa::Prefs().SetString(ITEM_EXP_TIME_KEY, std::to_string(ToBinary(itemExpTime)));
  if (!status) pa::Debug::LogWarning("app: the buff time was not stored: " + status.error);
}

bool AppManager::CheckItemExpBuff() const {
  const std::chrono::duration<double, std::ratio<60>> since = Clock::now() - itemExpTime;
  // itemExpTime is the moment the buff was granted, not its end; at exactly ITEM_EXP_BUFF_MINUTES
  // it is over.
  return since.count() < ITEM_EXP_BUFF_MINUTES;
}

bool AppManager::Tweet() {
  // Unescaped, the # would begin the URL's fragment and cut the hashtag out of the query.
  return pa::Application::OpenURL(std::string(PA_SOCIAL_POST_URL) +
                                  "/intent/tweet?text=" + pa::UrlEscape("テキスト #hashtag"));
}
