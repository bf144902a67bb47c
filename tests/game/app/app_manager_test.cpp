/*
 * Drives sign-in, version and player requests, the timed reset and the item buff through a running
 * engine, with a fake backend and an in-memory preference store. A test starts one of the
 * manager's routines, steps frames until loginState reaches the value it waits for, then reads the
 * backend's call counts and the stored preferences. Failures are switched on in the backend or the
 * store beforehand and switched off before a retry, so one test can follow an account through
 * both. The order matters: records and failures have to be in place before the routine that meets
 * them starts.
 */
#include "game/app/app_manager.h"

#include <cstdlib>
#include <ctime>
#include <map>
#include <set>

#include "app/app_fixture.h"
#include "game/account/local_data_creater.h"
#include "game/records/player_data.h"
#include "game/records/version_data.h"
#include "platform/access/cloud_object_access.h"

namespace {

// The device's local date as eight digits, such as 20261218, which a generated user name has to
// begin with.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

// The empty check is needed because a search in an empty string also finds no wrong character, and
// an empty name would pass as digits.
bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

TEST_F(AppTest, FirstStartSignsUpOnceLogsInOnceAndStoresTheAccount) {
  StartLogin();
  // No frame has been stepped yet: the routine runs up to its first wait inside StartRoutine, and
  // the state set there is what turns the second tap away.
  EXPECT_EQ(app->loginState, LoginState::LoginWait);
  StartLogin();  // a second tap while signing in
  ASSERT_TRUE(StepUntil(LoginState::LoginSuccess));
  // A few frames more, so that a second sign-up or log-in started by the extra tap would have
  // shown up in the counts.
  runtime.StepFrames(5);
  EXPECT_EQ(cloud.calls[Op::SignUp], 1);
  EXPECT_EQ(cloud.calls[Op::LogIn], 1);
  EXPECT_GT(app->loginTime, 0);

  ASSERT_EQ(cloud.users.size(), 1u);
  const auto& [userName, password] = *cloud.users.begin();
  EXPECT_EQ(cloud.logIns, std::vector<std::string>{userName});
  EXPECT_TRUE(AllDigits(userName));
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(userName.rfind(Today(), 0), 0u) << userName;
  // Eight digits of date and a random part of one to six digits give 9 to 14 characters.
  EXPECT_GE(userName.size(), 9u);
  EXPECT_LE(userName.size(), 14u);
  EXPECT_EQ(password.size(), Authentication::PASSWORD_LENGTH);
  EXPECT_EQ(app->auth->state, Authentication::State::Login);
  EXPECT_TRUE(cloud.validation);

  ASSERT_TRUE(prefs.HasKey("account"));
  EXPECT_EQ(prefs.values["account"].size(), 364u);
  // Reading the entry back through the loader shows that the stored text can be opened again, not
  // merely that something was written.
  LocalLoad<AccountData> stored = LocalDataCreater().Load<AccountData>("account");
  ASSERT_TRUE(stored.record) << stored.error;
  EXPECT_EQ(stored.record->UserID, userName);
  EXPECT_EQ(stored.record->Password, password);
}

// A user name is public in the ranking; the password alone keeps the account, so it is drawn
// straight from the secure random source: 20 letters and digits, each of the 62 as likely.
TEST_F(AppTest, GeneratedPasswordsAreLongAndDrawnEvenlyFromLettersAndDigits) {
  std::map<char, int> seen;
  std::set<std::string> passwords;
  for (int i = 0; i < 500; ++i) {
    const std::string password = Authentication::MakePassword();
    ASSERT_EQ(password.size(), Authentication::PASSWORD_LENGTH);
    ASSERT_EQ(password.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789"),
              std::string::npos)
        << password;
    passwords.insert(password);
    for (char c : password)
      ++seen[c];
  }
  EXPECT_EQ(passwords.size(), 500u);
  // 10,000 characters: about 161 of each; a skewed draw would leave some far from it.
  EXPECT_EQ(seen.size(), 62u);
  // An even draw spreads each count by about 12.6 around 161, so both limits lie roughly four
  // spreads away: a fair generator rarely crosses them.
  for (const auto& [c, n] : seen) {
    EXPECT_GT(n, 110) << c;
    EXPECT_LT(n, 215) << c;
  }
}

TEST_F(AppTest, SecondStartLogsInWithTheStoredAccountWithoutSigningUp) {
  // The same name and password go into the store and the backend; without the backend's half the
  // log-in would fail as an unknown account.
  ASSERT_TRUE(LocalDataCreater().Save("account", AccountData{"2026010112", "345"}));
  cloud.users["2026010112"] = "345";
  StartLogin();
  ASSERT_TRUE(StepUntil(LoginState::LoginSuccess));
  EXPECT_EQ(cloud.calls[Op::SignUp], 0);
  EXPECT_EQ(cloud.logIns, std::vector<std::string>{"2026010112"});
  // Account marks a sign-in from the stored entry, where the first start ends in Login.
  EXPECT_EQ(app->auth->state, Authentication::State::Account);
}

TEST_F(AppTest, FailedSignUpStillLogsInOnceThenFailsAndLaterTapsStartNothing) {
  cloud.FailAlways(Op::SignUp);
  StartLogin();
  ASSERT_TRUE(StepUntil(LoginState::LoginFail));
  runtime.StepFrames(5);
  // The refused sign-up does not cut the routine short: one log-in is still sent, and its failure
  // ends the attempt.
  EXPECT_EQ(cloud.calls[Op::LogIn], 1);
  EXPECT_FALSE(prefs.HasKey("account"));
  // Login() does nothing from LoginFail, so the counts below stay at one. Trying again takes
  // RetryLogin(), as the later tests do.
  StartLogin();
  runtime.StepFrames(5);
  EXPECT_EQ(cloud.calls[Op::SignUp], 1);
  EXPECT_EQ(cloud.calls[Op::LogIn], 1);
  EXPECT_EQ(app->loginState, LoginState::LoginFail);
  EXPECT_EQ(app->loginTime, 0);
}

TEST_F(AppTest, UnreadableStoredAccountIsToldOfKeptAsideAndTheStartGoesOnAsAFirstStart) {
  prefs.values["account"] = "not an account at all";
  // The first name for a set-aside entry is already taken, so the new one has to go to the next
  // free name, ending in .1, and leave the older one untouched.
  prefs.values["account.unreadable"] = "an older one";
  StartLogin();
  runtime.StepFrames(10);
  // Nothing is registered until the player has read where the old account went.
  EXPECT_EQ(cloud.calls[Op::SignUp], 0);
  EXPECT_NE(app->auth->Notice().find("「account.unreadable.1」"), std::string::npos)
      << app->auth->Notice();
  // The sign-in is still waiting on the notice; acknowledging it lets the same routine go on, with
  // no second StartLogin().
  app->auth->AcknowledgeNotice();
  ASSERT_TRUE(StepUntil(LoginState::LoginSuccess));
  EXPECT_EQ(cloud.calls[Op::SignUp], 1);
  EXPECT_EQ(prefs.values["account.unreadable"], "an older one");
  EXPECT_EQ(prefs.values["account.unreadable.1"], "not an account at all");
  EXPECT_TRUE(LocalDataCreater().Load<AccountData>("account").record);
}

TEST_F(AppTest, APreferenceFileKeptAsideAtStartIsToldOfOnceBeforeTheNewAccount) {
  prefs.keptAside = "prefs.json.corrupt-17";
  StartLogin();
  runtime.StepFrames(5);
  EXPECT_EQ(cloud.calls[Op::SignUp], 0);
  EXPECT_NE(app->auth->Notice().find("prefs.json.corrupt-17"), std::string::npos);
  app->auth->AcknowledgeNotice();
  ASSERT_TRUE(StepUntil(LoginState::LoginSuccess));
  EXPECT_EQ(cloud.calls[Op::SignUp], 1);

  // A later sign-in of the same run (after a reset, the account cleared) is not told again.
  prefs.values.clear();
  // The reset brings the state back from LoginSuccess so that the next StartLogin() is taken up.
  // With the stored account gone it signs up afresh, which makes the second sign-up counted below.
  app->ResetApp();
  StartLogin();
  ASSERT_TRUE(StepUntil(LoginState::LoginSuccess));
  EXPECT_TRUE(app->auth->Notice().empty());
  EXPECT_EQ(cloud.calls[Op::SignUp], 2);
}

TEST_F(AppTest, ANewAccountThatCannotBeKeptFailsTheSignInAndARetryKeepsTheSameOne) {
  // The backend accepts the sign-up but the device cannot write the account down. The log-in is
  // held back until the write succeeds.
  prefs.refuseWrites = true;
  StartLogin();
  ASSERT_TRUE(StepUntil(LoginState::LoginFail));
  EXPECT_EQ(app->auth->failure, Authentication::Failure::NotStored);
  EXPECT_EQ(cloud.calls[Op::SignUp], 1);
  EXPECT_EQ(cloud.calls[Op::LogIn], 0) << "no play on an account the device cannot keep";

  StartRoutineRetry();
  ASSERT_TRUE(StepUntil(LoginState::LoginFail));
  EXPECT_EQ(cloud.calls[Op::SignUp], 1) << "the registered account is kept trying, not replaced";

  prefs.refuseWrites = false;
  StartRoutineRetry();
  ASSERT_TRUE(StepUntil(LoginState::LoginSuccess));
  EXPECT_EQ(cloud.calls[Op::SignUp], 1);
  // One user in the backend, the same one in the store and in the only log-in: the account from
  // the first try survived both retries.
  ASSERT_EQ(cloud.users.size(), 1u);
  LocalLoad<AccountData> stored = LocalDataCreater().Load<AccountData>("account");
  ASSERT_TRUE(stored.record) << stored.error;
  EXPECT_EQ(stored.record->UserID, cloud.users.begin()->first);
  EXPECT_EQ(cloud.logIns, std::vector<std::string>{stored.record->UserID});
}

TEST_F(AppTest, AStoredAccountTheBackendDoesNotKnowIsReplacedOnlyWhenTheOldOneIsKept) {
  ASSERT_TRUE(LocalDataCreater().Save("account", AccountData{"2026010112", "345"}));
  // The stored text as it stands, to compare byte for byte with what is set aside later.
  const std::string old = prefs.values["account"];
  StartLogin();
  ASSERT_TRUE(StepUntil(LoginState::LoginFail));
  EXPECT_EQ(app->auth->failure, Authentication::Failure::UnknownAccount);
  EXPECT_EQ(cloud.calls[Op::SignUp], 0);

  // Setting aside must write the copy before it gives up the original. When that write is refused
  // it returns false and the account entry stays as it was.
  prefs.refuseWrites = true;
  EXPECT_FALSE(app->auth->SetAsideUnknownAccount());
  EXPECT_EQ(prefs.values["account"], old);
  prefs.refuseWrites = false;
  ASSERT_TRUE(app->auth->SetAsideUnknownAccount());
  EXPECT_EQ(prefs.values["account.unknown"], old);
  // Only now, with the old entry under its new name, does a retry find no account and register a
  // new one.
  StartRoutineRetry();
  ASSERT_TRUE(StepUntil(LoginState::LoginSuccess));
  EXPECT_EQ(cloud.calls[Op::SignUp], 1);
  EXPECT_NE(prefs.values["account"], old);
}

TEST_F(AppTest, AnUnreachableBackendIsToldApartFromAnUnknownAccountAndARefusedSignUp) {
  ASSERT_TRUE(LocalDataCreater().Save("account", AccountData{"2026010112", "345"}));
  cloud.users["2026010112"] = "345";
  cloud.FailAlways(Op::LogIn);  // as the network fails
  StartLogin();
  ASSERT_TRUE(StepUntil(LoginState::LoginFail));
  // With the fake's failure code left at its default, the failed log-in counts as a lost
  // connection, although the backend does know this account.
  EXPECT_EQ(app->auth->failure, Authentication::Failure::Unreachable);
  cloud.failWhen.clear();
  StartRoutineRetry();
  ASSERT_TRUE(StepUntil(LoginState::LoginSuccess)) << "a tap after the failure signs in";
  EXPECT_EQ(cloud.calls[Op::SignUp], 0);

  // A name already taken is a refusal of the backend's, not a lost connection.
  app->ResetApp();
  prefs.values.clear();
  // The reset and the emptied store lead to a new sign-up, which the backend now turns down
  // because the name is taken.
  cloud.takenNames = true;
  StartLogin();
  ASSERT_TRUE(StepUntil(LoginState::LoginFail));
  EXPECT_EQ(app->auth->failure, Authentication::Failure::SignUpRefused);
}

// Someone guessing at the player's public user name locks the account for a while: the game
// keeps it, offers no new one, and signs in with it once the backend takes log-ins again.
TEST_F(AppTest, ALockedAccountIsKeptAndSignsInWhenTheLockEnds) {
  ASSERT_TRUE(LocalDataCreater().Save("account", AccountData{"2026010112", "345"}));
  cloud.users["2026010112"] = "345";
  cloud.FailAlways(Op::LogIn);
  // The same failing log-in as for a lost connection; the code alone makes it LockedOut.
  cloud.failCode = pa::CloudError::Code::TooManyAttempts;
  StartLogin();
  ASSERT_TRUE(StepUntil(LoginState::LoginFail));
  EXPECT_EQ(app->auth->failure, Authentication::Failure::LockedOut);
  EXPECT_TRUE(prefs.HasKey("account"));
  cloud.failWhen.clear();
  StartRoutineRetry();
  ASSERT_TRUE(StepUntil(LoginState::LoginSuccess));
  EXPECT_EQ(cloud.calls[Op::SignUp], 0);
  // The refused try is recorded as well, so the name appears twice: both tries used the stored
  // account.
  EXPECT_EQ(cloud.logIns, (std::vector<std::string>{"2026010112", "2026010112"}));
}

// Month and day are padded to two digits, the random part is not: 5 January 2026 with 999999 gives
// 20260105 and 999999, while 18 December with 42 gives 20261218 and 42. A random 0 still adds one
// digit.
TEST_F(AppTest, GeneratedUserNamesWriteTheRandomPartWithoutLeadingZeros) {
  struct Case {
    int year, month, day, random;
    const char* name;
  };
  for (const Case& c :
       {Case{2026, 12, 18, 0, "202612180"}, Case{2026, 12, 18, 42, "2026121842"},
        Case{2026, 1, 5, 999999, "20260105999999"}, Case{2026, 12, 18, 4711, "202612184711"}}) {
    EXPECT_EQ(Authentication::MakeUserID(c.year, c.month, c.day, c.random), c.name);
  }
}

TEST_F(AppTest, ResetAfterMoreThan1800SecondsButNotAtExactly1800) {
  ASSERT_EQ(pa::Time::realtimeSinceStartup(), 0) << "boundary values assume the start";
  // The clock stands at 0, so a sign-in at -1800 is exactly 1800 seconds old, which is not yet too
  // old. At -1800.01 it is just past the limit, a difference a float still holds at this size.
  app->loginTime = -1800.0f;
  EXPECT_FALSE(app->CheckResetApp());
  // Fills in the state, the flag and the record so that the reset has something to clear.
  app->loginState = LoginState::LoadPlayerData;
  app->bGetPlayerData = true;
  app->PlayerData = std::make_shared<PlayerData>();
  app->loginTime = -1800.01f;
  EXPECT_TRUE(app->CheckResetApp());
  EXPECT_EQ(app->loginState, LoginState::None);
  EXPECT_FALSE(app->bGetPlayerData);
  EXPECT_FALSE(app->PlayerData);
  EXPECT_FALSE(app->auth->account);
  // Two frames for the title scene to be built and the log-out to reach the backend.
  runtime.StepFrames(2);
  EXPECT_EQ(titleBuilds, 1);
  EXPECT_EQ(cloud.calls[Op::LogOut], 1);
}

TEST_F(AppTest, RegainingFocusLongAfterStartWithoutASignInResets) {
  // Without a sign-in loginTime stays 0, so the age counts from the start of the run: 1790 seconds
  // is under the limit, and the 15 added below pass it.
  runtime.StepSeconds(1790);
  runtime.input().Focus(true);
  runtime.StepFrames(2);
  EXPECT_EQ(titleBuilds, 0);
  runtime.StepSeconds(15);
  runtime.input().Focus(false);
  runtime.StepFrames(2);
  EXPECT_EQ(titleBuilds, 0) << "losing focus does nothing";
  runtime.input().Focus(true);
  runtime.StepFrames(2);
  EXPECT_EQ(titleBuilds, 1);
}

TEST_F(AppTest, AnAnswerFromBeforeAResetDoesNotMoveTheNewSignIn) {
  cloud.users["2026010112"] = "345";
  ASSERT_TRUE(LocalDataCreater().Save("account", AccountData{"2026010112", "345"}));
  StartLogin();
  runtime.Step();  // the log-in request is out
  // The reset comes while the log-in is unanswered. Its answer arrives in the frames after, and
  // would set LoginSuccess if it were still listened to.
  app->ResetApp();
  runtime.StepFrames(5);
  EXPECT_EQ(app->loginState, LoginState::None);
}

TEST_F(AppTest, VersionAndPlayerRequestsWaitOnFailureAndTryAgain) {
  cloud.SetUser("2026010112");
  cloud.FailClass(Op::Find, "version");
  // Sets the state by hand, as the version request follows a finished sign-in and this test is not
  // about signing in.
  app->loginState = LoginState::LoginSuccess;
  pa::RoutineHandle version = app->StartRoutine(app->ReqVersionData());
  EXPECT_EQ(app->loginState, LoginState::LoadVersionDataWait);
  runtime.StepFrames(5);
  EXPECT_TRUE(app->VersionDataFailed());
  EXPECT_TRUE(version.done());
  // A failure ends the routine but leaves the state waiting, and a new request is accepted from
  // that state.
  EXPECT_EQ(app->loginState, LoginState::LoadVersionDataWait);

  cloud.failWhen.clear();
  auto record = pa::CloudObject::WithoutData("version", "v1");
  // The record names the running version exactly, so that CheckVersion() holds once it is read.
  pa::CloudObjectAccess::SetField(*record, "android", std::string(pa::Application::version()));
  cloud.classes["version"] = {record};
  app->StartRoutine(app->ReqVersionData());
  // Starting the request again clears the failure at once, before a frame has run.
  EXPECT_FALSE(app->VersionDataFailed());
  ASSERT_TRUE(StepUntil(LoginState::LoadVersionData));
  EXPECT_TRUE(app->CheckVersion());

  // No character yet: the request fails, the state stays, bGetPlayerData stays off.
  pa::RoutineHandle player = app->StartRoutine(app->ReqPlayerData());
  runtime.StepFrames(5);
  EXPECT_TRUE(player.done());
  EXPECT_TRUE(app->PlayerDataFailed());
  EXPECT_EQ(app->loginState, LoginState::LoadVersionData);
  EXPECT_FALSE(app->bGetPlayerData);
}

TEST_F(AppTest, CheckVersionIsAnExactMatchUnlessDebug) {
  EXPECT_FALSE(app->CheckVersion()) << "no record read";
  app->VersionData = std::make_shared<VersionData>();
  // Near misses: the right version with a blank after it, another version, and an empty one.
  for (const std::string& android :
       {std::string(pa::Application::version()) + " ", std::string("0.0.0"), std::string("")}) {
    app->VersionData->android = android;
    EXPECT_FALSE(app->CheckVersion()) << "\"" << android << "\"";
  }
  // The record still holds the empty version from the loop, so only the debug switch can make this
  // true. The switch is static and outlives a test, which is why it is turned off again.
  AppManager::IsDebug = true;
  EXPECT_TRUE(app->CheckVersion());
  AppManager::IsDebug = false;
  app->VersionData->android = std::string(pa::Application::version());
  EXPECT_TRUE(app->CheckVersion());
}

TEST_F(AppTest, ReqPlayerDataAfterItWasReadMakesNoRequest) {
  app->bGetPlayerData = true;
  pa::RoutineHandle done = app->StartRoutine(app->ReqPlayerData());
  // The routine ends within StartRoutine, with no frame stepped: the flag alone decides, even
  // though there is no record.
  EXPECT_TRUE(done.done());
  EXPECT_EQ(cloud.calls[Op::Find], 0);
  app->SavePlayerData();  // no record yet: nothing to save
  runtime.StepFrames(2);
  EXPECT_EQ(cloud.calls[Op::Save], 0);
}

// Runs the buff tests in a fixed time zone, as stored times depend on the device's zone, and gives
// the process its former zone back afterwards.
class ItemBuffTest : public AppTest {
 protected:
  void SetUp() override {
    // A zone with no summer time and a whole-hour-and-a-half offset catches sign and unit slips.
    const char* tz = std::getenv("TZ");
    // Copied, as setenv may invalidate the pointer from getenv. An unset variable stays apart from
    // an empty one, so that it can be unset again.
    savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "Asia/Kolkata", 1);
    // The C library takes up the new zone here, before the engine and the manager start.
    tzset();
    AppTest::SetUp();
  }
  void TearDown() override {
    AppTest::TearDown();
    if (savedTz) {
      setenv("TZ", savedTz->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // Writes the preference as if the buff had been granted that long ago, then has the manager read
  // it, so a test can age a grant without waiting.
  void StoreGrantedAgo(std::chrono::seconds ago) {
    prefs.values["ItemExpTime"] =
        std::to_string(AppManager::ToBinary(AppManager::Clock::now() - ago));
    app->UpdateSaveItemBuffTime();
  }
  std::optional<std::string> savedTz;
};

TEST_F(ItemBuffTest, StoredFormIsUtcTicksWithTheLocalBit) {
  // 2000-01-01 16:32:00 at UTC+05:30 is 11:02:00 UTC.
  const std::int64_t ticks = 630822816000000000LL + (11 * 3600 + 2 * 60) * 10000000LL;
  // A tick is a ten-millionth of a second, so 11:02 adds 39,720 seconds, or 397,200,000,000 ticks.
  // The top bit marks local time and is also the sign bit, hence the negative number; it is set on
  // an unsigned value to keep the shift well defined.
  const std::int64_t expected =
      static_cast<std::int64_t>(static_cast<std::uint64_t>(ticks) | (std::uint64_t{1} << 63));
  EXPECT_EQ(AppManager::ToBinary(AppManager::DefaultItemExpTime()), expected);
  EXPECT_LT(expected, 0);
  EXPECT_EQ(AppManager::FromBinary(expected), AppManager::DefaultItemExpTime());
  // Marked UTC, and with no zone at all (a wall-clock reading of this device's zone).
  EXPECT_EQ(AppManager::FromBinary(static_cast<std::int64_t>(static_cast<std::uint64_t>(ticks) |
                                                             (std::uint64_t{1} << 62))),
            AppManager::DefaultItemExpTime());
  // The clock on the wall, 16:32, with neither mark bit set. Reading it as this zone's time takes
  // off 5:30 and gives the same 11:02 UTC.
  const std::int64_t wallTicks = 630822816000000000LL + (16 * 3600 + 32 * 60) * 10000000LL;
  EXPECT_EQ(AppManager::FromBinary(wallTicks), AppManager::DefaultItemExpTime());
}

TEST_F(ItemBuffTest, BuffLastsThirtyMinutesFromTheLastGrant) {
  EXPECT_FALSE(prefs.HasKey("ItemExpTime"));
  EXPECT_FALSE(app->CheckItemExpBuff());
  // With nothing stored the time falls back to the default in the year 2000, long past its thirty
  // minutes.
  EXPECT_EQ(app->itemExpTime, AppManager::DefaultItemExpTime());

  app->SetExpBuffTime();
  EXPECT_TRUE(app->CheckItemExpBuff());
  ASSERT_TRUE(prefs.HasKey("ItemExpTime"));
  EXPECT_EQ(prefs.values["ItemExpTime"].front(), '-') << "a local time stores as negative";

  struct Case {
    std::chrono::seconds ago;
    bool active;
  };
  using std::chrono::seconds;
  // The ten seconds short of the limit leave room for a slow run between storing and checking. The
  // last case shows a fresh grant working again after an expired one.
  for (const Case& c : {Case{seconds(29 * 60 + 50), true}, Case{seconds(30 * 60 + 1), false},
                        Case{seconds(0), true}}) {
    StoreGrantedAgo(c.ago);
    EXPECT_EQ(app->CheckItemExpBuff(), c.active) << c.ago.count();
  }
}

TEST_F(ItemBuffTest, AStoredValueThatIsNotANumberCountsAsNoBuff) {
  // Nothing at all, a word, a number with letters after it, and a number too large for 64 bits.
  for (const char* bad : {"", "soon", "12abc", "99999999999999999999999"}) {
    prefs.values["ItemExpTime"] = bad;
    // Starts from a running buff: if the bad value were merely skipped, the buff would stay on and
    // the check below would fail.
    app->itemExpTime = AppManager::Clock::now();
    app->UpdateSaveItemBuffTime();
    EXPECT_FALSE(app->CheckItemExpBuff()) << "\"" << bad << "\"";
    EXPECT_EQ(prefs.values["ItemExpTime"], bad) << "reading writes nothing";
  }
}

}  // namespace
