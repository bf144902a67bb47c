// From the first scene to the menu scene, as a player goes through it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "game/account/account_data.h"
#include "game/account/local_data_creater.h"
#include "services/cloud/cloud_admin.h"
#include "services/crypto/openssl_crypto.h"
#include "services/prefs/file_prefs.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exitCode = -1;
  std::string output;  // the driver's lines and the game's log

  int Count(const std::string& needle) const {
    int n = 0;
    for (std::size_t at = output.find(needle); at != std::string::npos;
         at = output.find(needle, at + needle.size()))
      ++n;
    return n;
  }
  bool Has(const std::string& needle) const { return Count(needle) > 0; }
};

class StartupE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "arena-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dataDir = pattern;
    pa::InstallServices({.crypto = &crypto});
  }
  void TearDown() override {
    pa::InstallServices({});
    std::error_code ignored;
    fs::remove_all(dataDir, ignored);
  }

  RunResult Play(const std::string& script) {
    const fs::path file = dataDir / ("script-" + std::to_string(++runs) + ".txt");
    std::ofstream(file) << script;
    const std::string command = std::string(PA_ARENA_PATH) +
                                " --headless --room 127.0.0.1:0 --script " + file.string() +
                                " --data-dir " + dataDir.string() + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
      result.output.append(buffer, got);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }

  std::unique_ptr<pa::cloud::CloudAdmin> Admin() {
    std::string error;
    auto admin = pa::cloud::CloudAdmin::Embedded(dataDir.string(), error);
    EXPECT_TRUE(admin) << error;
    return admin;
  }

  fs::path dataDir;
  pa::OpenSslCrypto crypto;
  int runs = 0;
};

constexpr const char* kSignedUp = "新規登録に成功";
constexpr const char* kLoggedIn = "ログインに成功！";
constexpr const char* kLoginFailed = "ログインに失敗: ";

// The menu scene counts as reached once its controller took the cover down.
constexpr const char* kReachMenu =
    "expect-scene setting 15\n"
    "expect-active AppManager/LoadCanvas/Raycast false 15\n"
    "expect-active AppManager/LoadCanvas/LoadText false\n";

TEST_F(StartupE2E, FirstStartCreatesACharacterAndTheSecondGoesStraightToTheMenu) {
  const RunResult first = Play(std::string("expect-scene title 5\n"
                                           "tap Canvas/Screen\n"
                                           "tap Canvas/Screen\n"
                                           "expect-scene create 15\n"
                                           "expect-active AppManager/LoadCanvas/Raycast false 5\n"
                                           "type Canvas/NameField Hero\n") +
                               kReachMenu);
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_EQ(first.Count(kSignedUp), 1) << first.output;
  EXPECT_EQ(first.Count(kLoggedIn), 1) << first.output;

  // The stored account: 364 characters that decrypt to the 256-byte working buffer.
  pa::FilePrefs prefs(dataDir);
  pa::InstallServices({.prefs = &prefs, .crypto = &crypto});
  const std::string stored = prefs.GetString("account");
  EXPECT_EQ(stored.size(), 364u);
  pa::BytesResult bytes = crypto.Base64Decode(stored);
  ASSERT_TRUE(bytes) << bytes.error;
  LocalDataCreater store;
  ASSERT_TRUE(store.Decryptore(bytes.bytes)) << store.LastError();
  EXPECT_EQ(bytes.bytes.size(), 256u);
  LocalLoad<AccountData> account = store.Load<AccountData>("account");
  ASSERT_TRUE(account.record) << account.error;

  auto admin = Admin();
  ASSERT_TRUE(admin);
  std::vector<pa::cloud::Json> players;
  ASSERT_FALSE(admin->Find(pa::CloudQuery("player"), players));
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0]["playerName"], "Hero");
  EXPECT_EQ(players[0]["userName"], account.record->UserID);
  EXPECT_EQ(players[0]["level"], 1);

  const RunResult second =
      Play(std::string("expect-scene title 5\ntap Canvas/Screen\n") + kReachMenu);
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_EQ(second.Count(kSignedUp), 0) << second.output;
  EXPECT_EQ(second.Count(kLoggedIn), 1) << second.output;
  EXPECT_FALSE(second.Has("ok expect-scene create"));
  players.clear();
  ASSERT_FALSE(admin->Find(pa::CloudQuery("player"), players));
  EXPECT_EQ(players.size(), 1u);
}

TEST_F(StartupE2E, AVersionMismatchShowsTheErrorAndTheNextTapQuits) {
  auto admin = Admin();
  ASSERT_TRUE(admin);
  ASSERT_FALSE(admin->SetVersion("9.9.9", "", 100));
  admin.reset();
  const RunResult run = Play(
      "expect-scene title 5\n"
      "expect-active Canvas/Error false\n"
      "tap Canvas/Screen\n"
      "expect-active Canvas/Error true 15\n"
      "expect-active Canvas/InputText false\n"
      "wait 2\n"
      "expect-scene title\n"
      "expect-active AppManager/LoadCanvas/Raycast false\n"
      "tap Canvas/Screen\n"
      "frames 1\n");
  EXPECT_TRUE(run.Has("ok expect-active Canvas/Error true")) << run.output;
  EXPECT_TRUE(run.Has("ok tap Canvas/Screen")) << run.output;
  EXPECT_TRUE(run.Has("ok expect-active Canvas/InputText false")) << run.output;
  EXPECT_TRUE(run.Has("fail line 10: frames 1: the application has quit")) << run.output;
}

TEST_F(StartupE2E, AnAccountTheBackendDoesNotKnowIsReplacedOnlyWhenThePlayerSaysYes) {
  // An account on the device that the backend does not know (its database was replaced).
  std::string old;
  {
    pa::FilePrefs prefs(dataDir);
    pa::InstallServices({.prefs = &prefs, .crypto = &crypto});
    ASSERT_TRUE(LocalDataCreater().Save("account", AccountData{"2026010100", "1"}));
    old = prefs.GetString("account");
    pa::InstallServices({.crypto = &crypto});
  }
  const RunResult run = Play(
      "expect-scene title 5\n"
      "tap Canvas/Screen\n"
      "expect-active Canvas/Dialog true 5\n"
      "text Canvas/Dialog/Panel/Message\n"
      "tap Canvas/Dialog/Panel/No\n"
      "expect-active Canvas/Dialog false\n"
      "text Canvas/InputText\n"
      "tap Canvas/Screen\n"
      "expect-active Canvas/Dialog true 5\n"
      "tap Canvas/Dialog/Panel/Yes\n"
      "expect-scene create 15\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(run.Has("サーバーに見つかりません")) << run.output;
  EXPECT_TRUE(run.Has("ok text Canvas/InputText アカウントがありません")) << run.output;
  EXPECT_EQ(run.Count(kLoginFailed), 2) << "a tap after \"no\" tried the same account again";
  EXPECT_EQ(run.Count(kSignedUp), 1) << run.output;
  pa::FilePrefs prefs(dataDir);
  EXPECT_EQ(prefs.GetString("account.unknown"), old);
  EXPECT_EQ(prefs.GetString("account").size(), 364u);
  EXPECT_NE(prefs.GetString("account"), old);
}

TEST_F(StartupE2E, AnUnreadableStoredAccountIsToldOfKeptAsideAndANewOneIsMade) {
  {
    pa::FilePrefs prefs(dataDir);
    ASSERT_TRUE(prefs.SetString("account", "not base64 at all!"));
  }
  const RunResult run = Play(
      "expect-scene title 5\n"
      "tap Canvas/Screen\n"
      "expect-active Canvas/Dialog true 5\n"
      "text Canvas/Dialog/Panel/Message\n"
      "tap Canvas/Dialog/Panel/Yes\n"
      "expect-scene create 15\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(run.Has("「account.unreadable」")) << run.output;
  EXPECT_EQ(run.Count(kSignedUp), 1) << run.output;
  pa::FilePrefs prefs(dataDir);
  EXPECT_EQ(prefs.GetString("account.unreadable"), "not base64 at all!");
  EXPECT_EQ(prefs.GetString("account").size(), 364u);
}

TEST_F(StartupE2E, ADamagedPreferenceFileIsNamedToThePlayerBeforeANewAccount) {
  std::ofstream(dataDir / "prefs.json") << "{\"format\": 1, \"values\": {\"account\": ";
  const RunResult run = Play(
      "expect-scene title 5\n"
      "tap Canvas/Screen\n"
      "expect-active Canvas/Dialog true 5\n"
      "text Canvas/Dialog/Panel/Message\n"
      "tap Canvas/Dialog/Panel/No\n"
      "expect-scene create 15\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::string aside;
  for (const auto& entry : fs::directory_iterator(dataDir))
    if (entry.path().filename().string().starts_with("prefs.json.corrupt-"))
      aside = entry.path().filename().string();
  ASSERT_FALSE(aside.empty());
  EXPECT_TRUE(run.Has("ok text Canvas/Dialog/Panel/Message 設定ファイルが壊れていたので\n" + aside))
      << run.output;
  EXPECT_EQ(run.Count(kSignedUp), 1) << run.output;
}

TEST_F(StartupE2E, ANewAccountThePreferencesCannotKeepStopsOnTheTitleWithAWord) {
  // A folder where the preference file should be: nothing can be written there.
  fs::create_directory(dataDir / "prefs.json");
  const RunResult run = Play(
      "expect-scene title 5\n"
      "tap Canvas/Screen\n"
      "wait 3\n"
      "text Canvas/InputText\n"
      "tap Canvas/Screen\n"
      "wait 3\n"
      "expect-scene title\n"
      "text Canvas/InputText\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.Count("ok text Canvas/InputText 端末に保存できませんでした"), 2) << run.output;
  EXPECT_EQ(run.Count(kSignedUp), 1) << "the retry keeps the registered account";
  EXPECT_EQ(run.Count(kLoggedIn), 0) << run.output;

  // Once the folder is mended, the next start makes an account that stays.
  fs::remove(dataDir / "prefs.json");
  const RunResult mended =
      Play("expect-scene title 5\ntap Canvas/Screen\nexpect-scene create 15\n");
  ASSERT_EQ(mended.exitCode, 0) << mended.output;
  EXPECT_EQ(pa::FilePrefs(dataDir).GetString("account").size(), 364u);
}

TEST_F(StartupE2E, ANameIsTrimmedAndWhatCannotBeANameIsRefusedWithAWord) {
  const RunResult run = Play(
      "expect-scene title 5\n"
      "tap Canvas/Screen\n"
      "expect-scene create 15\n"
      "expect-active Canvas/Focus true 3\n"
      "expect-text Canvas/Count 0/10\n"
      "type Canvas/NameField \"   \"\n"
      "expect-text Canvas/Message 名前を入力してください\n"
      "expect-active Canvas/Focus true\n"
      "type Canvas/NameField Hero🔥\n"
      "expect-text Canvas/Message 表示できない文字が含まれています\n"
      "expect-text Canvas/Count 5/10\n"
      "tap Canvas/OkButton\n"
      "wait 2\n"
      "expect-scene create\n"
      "type Canvas/NameField \"  勇者ああああ  \"\n"
      "expect-scene setting 15\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  auto admin = Admin();
  ASSERT_TRUE(admin);
  std::vector<pa::cloud::Json> players;
  ASSERT_FALSE(admin->Find(pa::CloudQuery("player"), players));
  ASSERT_EQ(players.size(), 1u) << "only the accepted name made a character";
  EXPECT_EQ(players[0]["playerName"], "勇者ああああ");
}

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST_F(StartupE2E, ADataFolderThatCannotBeOpenedIsShownOnScreenAndLeftAsItWas) {
  // A sound database of this build to damage; a sound account to go with some of them.
  ASSERT_TRUE(Admin());
  const fs::path db = dataDir / "cloud.sqlite3";
  const std::string sound = Contents(db);
  ASSERT_GT(sound.size(), 8192u);
  std::string account;
  {
    pa::FilePrefs prefs(dataDir);
    pa::InstallServices({.prefs = &prefs, .crypto = &crypto});
    ASSERT_TRUE(LocalDataCreater().Save("account", AccountData{"2026010100", "1"}));
    account = prefs.GetString("account");
    pa::InstallServices({.crypto = &crypto});
  }
  struct Case {
    const char* what;
    std::function<void()> spoil;
    const char* reason;  // what the screen says
  };
  auto write = [&](const std::string& bytes) { std::ofstream(db, std::ios::binary) << bytes; };
  const Case cases[] = {
      {"cut short", [&] { write(sound.substr(0, 8192)); }, "途中で切れています"},
      {"not a database", [&] { write(std::string(8192, 'x')); }, "データベースではないファイル"},
      {"empty while the device has an account", [&] { write(""); }, "データベースが空"},
      {"a folder in the file's place",
       [&] {
         fs::remove(db);
         fs::create_directory(db);
       },
       "ファイル以外のもの"},
      {"a stale -shm that cannot be used",
       [&] {
         write(sound);
         fs::create_directory(dataDir / "cloud.sqlite3-shm");
       },
       "作業用ファイル"},
      {"made by a newer build",
       [&] {
         write(sound);
         ASSERT_EQ(std::system(("sqlite3 '" + db.string() +
                                "' \"UPDATE cloud_meta SET value = 99 WHERE key = 'format'\"")
                                   .c_str()),
                   0);
       },
       "新しいバージョン"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    fs::remove_all(db, ignored);
    fs::remove_all(dataDir / "cloud.sqlite3-shm", ignored);
    fs::remove_all(dataDir / "cloud.sqlite3-wal", ignored);
    c.spoil();
    const std::string before = fs::is_regular_file(db) ? Contents(db) : "";
    const RunResult run = Play(
        "expect-scene startup-problem 5\n"
        "text Canvas/Panel/Reason\n"
        "text Canvas/Panel/Path\n"
        "tap Canvas/Screen\n"
        "expect-quit 2\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has(c.reason)) << run.output;
    EXPECT_TRUE(run.Has("ok text Canvas/Panel/Path " + db.string())) << run.output;
    EXPECT_FALSE(run.Has("ok expect-scene title"));
    if (fs::is_regular_file(db)) {
      EXPECT_EQ(Contents(db), before) << "the file was changed";
    }
    EXPECT_EQ(pa::FilePrefs(dataDir).GetString("account"), account) << "the account was touched";
  }
}

TEST_F(StartupE2E, ADatabaseOfTheOlderFormatTakesOnTheRulesAndPlaysOn) {
  ASSERT_TRUE(Admin());
  const fs::path db = dataDir / "cloud.sqlite3";
  // As the first format stored it: no owner name in the player class.
  ASSERT_EQ(std::system(("sqlite3 '" + db.string() +
                         "' \"UPDATE cloud_meta SET value = 1 WHERE key = 'format'; "
                         "UPDATE cloud_class SET schema = json_remove(schema, '$.ownerNameKey', "
                         "'$.ranges', '$.ownPointers', '$.floorZero')\"")
                            .c_str()),
            0);
  const RunResult run = Play(std::string("expect-scene title 5\n"
                                         "tap Canvas/Screen\n"
                                         "expect-scene create 15\n"
                                         "type Canvas/NameField Hero\n") +
                             kReachMenu);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  FILE* format = popen(("sqlite3 '" + db.string() +
                        "' \"SELECT value FROM cloud_meta WHERE key = 'format'; "
                        "SELECT json_extract(schema, '$.ownerNameKey') FROM cloud_class "
                        "WHERE name = 'player'\"")
                           .c_str(),
                       "r");
  ASSERT_NE(format, nullptr);
  char line[64] = {};
  std::string read;
  while (std::fgets(line, sizeof line, format))
    read += line;
  pclose(format);
  EXPECT_EQ(read, "2\nuserName\n");
}

}  // namespace
