// From the first scene to the menu scene, as a player goes through it.

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "e2e/arena_process.h"
#include "game/account/account_data.h"
#include "game/account/local_data_creater.h"
#include "services/cloud/cloud_admin.h"
#include "services/crypto/openssl_crypto.h"
#include "services/prefs/file_prefs.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

// Plays the arena program from its title scene towards the menu, or to the screen shown when
// startup fails, and checks both what the run printed and what it left on disk. Each test gets a
// temporary data folder of its own. Play runs the program there with a script and hands back the
// exit code and output, and the tests then look into the same folder through the preferences, the
// backend's admin API, the sqlite3 shell or plain file reads. What a test wants the program to
// find must be in the folder before Play. The permission tests use a subfolder owned by a user
// whom file modes hold.
struct RunResult {
  int exitCode = -1;
  std::string output;  // the driver's lines and the game's log

  // Counts matches that do not overlap, since each search resumes behind the whole of the last
  // match: "aa" is found twice in "aaaa". The needle needs at least one character, because its
  // length is what moves the search on.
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
    // mkdtemp writes the unique name over the X's in place, so the pattern has to be a writable
    // string and becomes the data folder only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dataDir = pattern;
    // The game runs as a process of its own; this crypto serves the test's process, where
    // StoreAnAccount and the first-start test use LocalDataCreater directly.
    pa::InstallServices({.crypto = &crypto});
  }
  void TearDown() override {
    // The installed services are plain pointers to the fixture's crypto and, after the first-start
    // test, to that test's preferences. They are cleared here because neither object outlives the
    // test.
    pa::InstallServices({});
    std::error_code ignored;
    fs::remove_all(dataDir, ignored);
  }

  RunResult Play(const std::string& script) { return Play(script, dataDir, {}); }

  // A run on `folder` through `launcher` (which may run it as another user: the script and
  // the output stay in the test's folder).
  RunResult Play(const std::string& script, const fs::path& folder,
                 const std::vector<std::string>& launcher) {
    pa::e2e::ArenaProcess run(
        folder, script,
        {.args = {"--room", "127.0.0.1:0"}, .launcher = launcher, .files = dataDir});
    RunResult result;
    // The wait comes before the output is read, so the text covers the run up to its end or to the
    // two-minute limit.
    result.exitCode = run.Wait(std::chrono::seconds(120));
    result.output = run.Output();
    return result;
  }

  // An account stored on the device as the game stores it; its stored text.
  std::string StoreAnAccount() {
    pa::FilePrefs prefs(dataDir);
    // LocalDataCreater takes its storage from the installed services, so the preferences of the
    // test's folder must be in place before Save.
    pa::InstallServices({.prefs = &prefs, .crypto = &crypto});
    EXPECT_TRUE(LocalDataCreater().Save("account", AccountData{"2026010100", "1"}));
    // Installed again without the preferences, which are a local object and end with this method.
    // The text returned is the encrypted form, so a test can later compare it character by
    // character with what the game kept.
    pa::InstallServices({.crypto = &crypto});
    return prefs.GetString("account");
  }

  // Opens the backend's database in the data folder, making it when there is none, which lets a
  // test prepare the backend before the game has run at all. On failure it records the error and
  // returns null, so callers check the pointer before using it.
  std::unique_ptr<pa::cloud::CloudAdmin> Admin() {
    std::string error;
    auto admin = pa::cloud::CloudAdmin::Embedded(dataDir.string(), error);
    EXPECT_TRUE(admin) << error;
    return admin;
  }

  fs::path dataDir;
  pa::OpenSslCrypto crypto;
};

// SQLite's own shell on `db`, as an operator runs it, within a deadline: what it printed, or
// nothing when it failed.
std::optional<std::string> Sqlite(const fs::path& db, const std::string& sql) {
  std::string printed;
  // The SQL is passed as an argument of its own and needs no shell quoting. Success with nothing
  // printed, as after an UPDATE, gives an empty string and not nullopt, so callers can test the
  // optional alone to learn whether the statement ran.
  if (pa::testing::RunAndCapture({"sqlite3", db.string(), sql}, printed,
                                 std::chrono::seconds(30)) != 0)
    return std::nullopt;
  return printed;
}

// Log texts for a sign-up that succeeded, a log-in that succeeded and a log-in that failed. Tests
// count them to tell a new account from a returning one and to see how often the game tried.
constexpr const char* kSignedUp = "新規登録に成功";
constexpr const char* kLoggedIn = "ログインに成功！";
constexpr const char* kLoginFailed = "ログインに失敗: ";

// The menu scene counts as reached once its controller took the cover down.
constexpr const char* kReachMenu =
    "expect-scene setting 15\n"
    "expect-active AppManager/LoadCanvas/Raycast false 15\n"
    "expect-active AppManager/LoadCanvas/LoadText false\n";

// A first start: sign-up, a character named Hero, the menu scene.
const std::string kFirstStartToTheMenu = std::string(
                                             "expect-scene title 5\n"
                                             "tap Canvas/Screen\n"
                                             "expect-scene create 15\n"
                                             "type Canvas/NameField Hero\n") +
                                         kReachMenu;

// The title's データ消去, answered yes; the word on what came of it is read.
constexpr const char* kEraseAndReadTheWord =
    "tap Canvas/DeleteKey\n"
    "expect-active Canvas/Dialog true 3\n"
    "tap Canvas/Dialog/Panel/Yes\n"
    "frames 2\n"
    "expect-active Canvas/Dialog true\n"
    "text Canvas/Dialog/Panel/Message\n";

// Runs the program twice on one folder. The first script taps the title twice, and that must still
// give one sign-up and one log-in. The second has no create scene to pass: the stored account logs
// in and the player count stays at one.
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
  // From here LocalDataCreater in the test's process reads the preference file the run has just
  // written.
  pa::InstallServices({.prefs = &prefs, .crypto = &crypto});
  const std::string stored = prefs.GetString("account");
  // 364 base64 characters are 91 groups of four, or 271 to 273 bytes, so the encrypted record is
  // 15 to 17 bytes longer than the 256 it decrypts to.
  EXPECT_EQ(stored.size(), 364u);
  pa::BytesResult bytes = crypto.Base64Decode(stored);
  ASSERT_TRUE(bytes) << bytes.error;
  LocalDataCreater store;
  // Decryption works in place: the buffer holds the encrypted bytes before the call and the plain
  // ones after it, which is why its size is checked again below.
  ASSERT_TRUE(store.Decryptore(bytes.bytes)) << store.LastError();
  EXPECT_EQ(bytes.bytes.size(), 256u);
  LocalLoad<AccountData> account = store.Load<AccountData>("account");
  ASSERT_TRUE(account.record) << account.error;

  auto admin = Admin();
  ASSERT_TRUE(admin);
  std::vector<pa::cloud::Json> players;
  // The admin calls return an error value that is false when all went well, hence ASSERT_FALSE for
  // success.
  ASSERT_FALSE(admin->Find(pa::CloudQuery("player"), players));
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0]["playerName"], "Hero");
  // This ties the two sides together: the character in the database carries the user ID decrypted
  // from the device's account.
  EXPECT_EQ(players[0]["userName"], account.record->UserID);
  EXPECT_EQ(players[0]["level"], 1);

  const RunResult second =
      Play(std::string("expect-scene title 5\ntap Canvas/Screen\n") + kReachMenu);
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_EQ(second.Count(kSignedUp), 0) << second.output;
  EXPECT_EQ(second.Count(kLoggedIn), 1) << second.output;
  EXPECT_FALSE(second.Has("ok expect-scene create"));
  // Emptied first, so that the count below comes from the second query alone.
  players.clear();
  ASSERT_FALSE(admin->Find(pa::CloudQuery("player"), players));
  EXPECT_EQ(players.size(), 1u);
}

TEST_F(StartupE2E, AVersionMismatchShowsTheErrorAndTheNextTapQuits) {
  auto admin = Admin();
  ASSERT_TRUE(admin);
  // Written before the game's first run, so the version is already a different one when the first
  // tap makes the game ask for it.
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
  const std::string old = StoreAnAccount();
  // StoreAnAccount writes only the preferences, so the backend has no such user. The first tap
  // fails to log in and "no" leaves everything as it is; the second tap fails with the same
  // account and "yes" replaces it. That makes two failed log-ins and one sign-up.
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
  // The replaced account is not thrown away: its stored text moves unchanged to a key of its own,
  // while "account" holds a new record of the usual length.
  EXPECT_EQ(prefs.GetString("account.unknown"), old);
  EXPECT_EQ(prefs.GetString("account").size(), 364u);
  EXPECT_NE(prefs.GetString("account"), old);
}

TEST_F(StartupE2E, AnUnreadableStoredAccountIsToldOfKeptAsideAndANewOneIsMade) {
  {
    // The inner block ends the test's hold on the preference file before the game opens it. Spaces
    // and the exclamation mark are outside the base64 alphabet, so this value already fails at
    // decoding.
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
  // The JSON breaks off where the account's value should begin. The stream is a temporary, so the
  // file is written and closed by the end of the statement, before the game starts.
  std::ofstream(dataDir / "prefs.json") << "{\"format\": 1, \"values\": {\"account\": ";
  // The dialog is a notice here, not a choice about the account: "no" closes it and the start goes
  // on to the create scene.
  const RunResult run = Play(
      "expect-scene title 5\n"
      "tap Canvas/Screen\n"
      "expect-active Canvas/Dialog true 5\n"
      "text Canvas/Dialog/Panel/Message\n"
      "tap Canvas/Dialog/Panel/No\n"
      "expect-scene create 15\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::string aside;
  // The damaged file is kept under a name whose ending the test cannot know beforehand, so it is
  // looked up by its beginning. The message must then name exactly that file.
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
  // Each of the two taps ends in the message that nothing could be stored, and the scene stays on
  // the title. Only the first tap registers an account; the second tries to store the same one
  // again. Log-in is not reached while the account cannot be kept, and erasing fails for the same
  // cause and says so.
  const RunResult run = Play(std::string("expect-scene title 5\n"
                                         "tap Canvas/Screen\n"
                                         "wait 3\n"
                                         "text Canvas/InputText\n"
                                         "tap Canvas/Screen\n"
                                         "wait 3\n"
                                         "expect-scene title\n"
                                         "text Canvas/InputText\n") +
                             kEraseAndReadTheWord);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.Count("ok text Canvas/InputText 端末に保存できませんでした"), 2) << run.output;
  EXPECT_TRUE(run.Has("ok text Canvas/Dialog/Panel/Message 端末のデータを消去できませんでした"))
      << "erasing was refused, and said so: " << run.output;
  EXPECT_EQ(run.Count(kSignedUp), 1) << "the retry keeps the registered account";
  EXPECT_EQ(run.Count(kLoggedIn), 0) << run.output;

  // Once the folder is mended, the next start makes an account that stays.
  fs::remove(dataDir / "prefs.json");
  const RunResult mended =
      Play("expect-scene title 5\ntap Canvas/Screen\nexpect-scene create 15\n");
  ASSERT_EQ(mended.exitCode, 0) << mended.output;
  EXPECT_EQ(pa::FilePrefs(dataDir).GetString("account").size(), 364u);
}

TEST_F(StartupE2E, ErasingTheDataIsAskedFirstAndSaidWhenDone) {
  StoreAnAccount();
  // The first round answers "no" and must find the dialog gone. The second answers "yes", and the
  // result appears in a dialog at the same path, so two frames pass before the text is read. The
  // last "no" closes that result.
  const RunResult run = Play(std::string("expect-scene title 5\n"
                                         "tap Canvas/DeleteKey\n"
                                         "expect-active Canvas/Dialog true 3\n"
                                         "tap Canvas/Dialog/Panel/No\n"
                                         "frames 2\n"
                                         "expect-active Canvas/Dialog false\n") +
                             kEraseAndReadTheWord +
                             "tap Canvas/Dialog/Panel/No\n"
                             "frames 2\n"
                             "expect-active Canvas/Dialog false\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(run.Has("ok text Canvas/Dialog/Panel/Message 端末のデータを消去しました"))
      << run.output;
  // The preferences are opened anew, so the check is on what the file holds after the run.
  EXPECT_FALSE(pa::FilePrefs(dataDir).HasKey("account"));
}

TEST_F(StartupE2E, ANameIsTrimmedAndWhatCannotBeANameIsRefusedWithAWord) {
  // Three blanks trim to nothing and count as no name. "Hero🔥" counts as 5 of 10, so the counter
  // goes by characters, not bytes, and the OK button does not get past a refused name. The last
  // entry loses its blanks on both sides and is stored as six characters.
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

TEST_F(StartupE2E, ANameOverTheLimitIsRefusedWithAWordAndTheTrimmedBlanksDoNotCount) {
  // The limit applies after trimming: eleven letters show 11/10 and are refused, while two blanks
  // and ten letters, twelve characters as typed, pass as a name of ten.
  const RunResult run = Play(
      "expect-scene title 5\n"
      "tap Canvas/Screen\n"
      "expect-scene create 15\n"
      "type Canvas/NameField ABCDEFGHIJK\n"
      "expect-text Canvas/Message 名前は10文字までです\n"
      "expect-text Canvas/Count 11/10\n"
      "expect-scene create\n"
      "type Canvas/NameField \"  ABCDEFGHIJ\"\n"
      "expect-scene setting 15\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The entry kept every character typed, blanks and all.
  EXPECT_TRUE(run.Has("ok type Canvas/NameField ABCDEFGHIJK\n")) << run.output;
  // Three spaces stand before the name: one separates the driver's words and two were typed.
  EXPECT_TRUE(run.Has("ok type Canvas/NameField   ABCDEFGHIJ\n")) << run.output;
  auto admin = Admin();
  ASSERT_TRUE(admin);
  std::vector<pa::cloud::Json> players;
  ASSERT_FALSE(admin->Find(pa::CloudQuery("player"), players));
  ASSERT_EQ(players.size(), 1u) << "the long name made no character";
  EXPECT_EQ(players[0]["playerName"], "ABCDEFGHIJ");
}

// Reads the bytes unchanged. A file that is missing or cannot be opened gives an empty string, the
// same as an empty file.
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
  // The first case cuts the file to 8192 bytes, which damages it only if it was longer.
  ASSERT_GT(sound.size(), 8192u);
  const std::string account = StoreAnAccount();
  struct Case {
    const char* what;
    std::function<void()> spoil;
    const char* reason;  // what the screen says
  };
  // Opening the stream for writing drops the old content, and the temporary closes at the end of
  // the statement, so the file holds exactly these bytes when the game starts.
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
         // 99 lies above format 3, the one this build brings a database to, so the file is sound
         // but too new to be opened.
         ASSERT_TRUE(Sqlite(db, "UPDATE cloud_meta SET value = 99 WHERE key = 'format'"));
       },
       "新しいバージョン"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    // Each case starts with no database and no companion files from the one before. remove_all is
    // needed because some cases leave a folder where a file belongs.
    fs::remove_all(db, ignored);
    fs::remove_all(dataDir / "cloud.sqlite3-shm", ignored);
    fs::remove_all(dataDir / "cloud.sqlite3-wal", ignored);
    c.spoil();
    // Taken after the damage, since the game must leave even a damaged file as it found it. A
    // folder in the file's place has no bytes to compare, and the check below passes it over.
    const std::string before = fs::is_regular_file(db) ? Contents(db) : "";
    const RunResult run = Play(
        "expect-scene startup-problem 5\n"
        "text Canvas/Panel/Reason\n"
        "text Canvas/Panel/Path\n"
        "tap Canvas/Screen\n"
        "expect-quit 2\n");
    // Quitting from the problem screen is an orderly end, so every case expects exit code 0.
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

// A first start on a full disk: the screen names the full disk, not damage and check/recover,
// and no empty database is left for the next start to take for a lost one. A file-size limit
// of 0 stands for the disk; the driver's lines leave through a pipe the limit does not hold.
TEST_F(StartupE2E, AFirstStartOnAFullDiskSaysSoAndLeavesNoDatabase) {
  const fs::path folder = dataDir / "device";
  fs::create_directories(folder);
  // "full-disk" becomes the shell's $0 and the game's command follows as "$@". With XFSZ ignored,
  // a write over the limit returns an error to the game where the signal would have killed it. The
  // limit holds for the game alone, so cat can still write the output to a file, and pipefail
  // passes on the game's exit code, which cat's success would otherwise hide.
  const RunResult full = Play(
      "expect-text Canvas/Panel/Reason 端末の空き容量がありません 10\n", folder,
      {"bash", "-c", "set -o pipefail; trap '' XFSZ; prlimit --fsize=0 \"$@\" | cat", "full-disk"});
  EXPECT_EQ(full.exitCode, 0) << full.output;
  EXPECT_TRUE(full.Has("ok expect-text Canvas/Panel/Reason")) << full.output;
  // The companion files count too: a leftover journal or log would show that SQLite had begun a
  // database here.
  for (const char* name :
       {"cloud.sqlite3", "cloud.sqlite3-wal", "cloud.sqlite3-shm", "cloud.sqlite3-journal"})
    EXPECT_FALSE(fs::exists(folder / name)) << name;
  // With room again it is a first start like any other.
  const RunResult next = Play(kFirstStartToTheMenu, folder, {});
  EXPECT_EQ(next.exitCode, 0) << next.output;
}

// A cloud folder that cannot be there (a file stands where its parent should be): the screen
// names the option the folder came from.
TEST_F(StartupE2E, AMissingCloudFolderIsToldWithTheOptionThatNamedIt) {
  const fs::path blocker = dataDir / "not-a-folder";
  std::ofstream(blocker) << "x";
  const fs::path cloud = blocker / "cloud";
  // Started directly because Play has no way to pass a further option. The cloud folder cannot be
  // created, since its parent is a regular file.
  pa::e2e::ArenaProcess run(
      dataDir,
      "expect-scene startup-problem 5\n"
      "text Canvas/Panel/Reason\n"
      "text Canvas/Panel/Advice\n"
      "tap Canvas/Screen\n"
      "expect-quit 2\n",
      {.args = {"--room", "127.0.0.1:0", "--cloud-dir", cloud.string()}, .files = dataDir});
  ASSERT_EQ(run.Wait(std::chrono::seconds(120)), 0) << run.Output();
  const std::string output = run.Output();
  EXPECT_NE(output.find("ok text Canvas/Panel/Reason データのフォルダがありません"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("ok text Canvas/Panel/Advice --cloud-dir で"), std::string::npos) << output;
}

TEST_F(StartupE2E, ADatabaseOfTheOlderFormatTakesOnTheRulesAndPlaysOn) {
  // Makes a database of the present format and closes it at once; the SQL below then turns it back
  // into one of format 1.
  ASSERT_TRUE(Admin());
  const fs::path db = dataDir / "cloud.sqlite3";
  // As the first format stored it: no owner name in the player class.
  ASSERT_TRUE(Sqlite(db,
                     "UPDATE cloud_meta SET value = 1 WHERE key = 'format'; "
                     "UPDATE cloud_class SET schema = json_remove(schema, '$.ownerNameKey', "
                     "'$.ranges', '$.ownPointers', '$.floorZero')"));
  const RunResult run = Play(kFirstStartToTheMenu);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::optional<std::string> read =
      Sqlite(db,
             "SELECT value FROM cloud_meta WHERE key = 'format'; "
             "SELECT json_extract(schema, '$.ownerNameKey') FROM cloud_class "
             "WHERE name = 'player'");
  ASSERT_TRUE(read);
  // The sqlite3 shell prints one line for each row: the format raised from 1 to 3, then the owner
  // name that had been removed from the schema.
  EXPECT_EQ(*read, "3\nuserName\n");
}

// A player whom the file modes hold. Root writes whatever the modes say, so under root the game
// runs as nobody; any other user is held by the modes of their own files.
struct ModeBoundPlayer {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<std::string> launcher;  // the command the game runs through
};

// Any user but root gets their own ids and an empty launcher, so the game starts directly. Root
// gets the ids of nobody and a setpriv command. Without such a user the result is empty and the
// fixture skips the test.
std::optional<ModeBoundPlayer> PlayerBoundByModes() {
  if (::geteuid() != 0) return ModeBoundPlayer{::getuid(), ::getgid(), {}};
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) return std::nullopt;
  const std::string uid = std::to_string(nobody->pw_uid), gid = std::to_string(nobody->pw_gid);
  // The supplementary groups are dropped as well, or the game would keep root's and could get at
  // files through them.
  return ModeBoundPlayer{nobody->pw_uid,
                         nobody->pw_gid,
                         {"setpriv", "--reuid=" + uid, "--regid=" + gid, "--clear-groups"}};
}

// Every file of a data folder with a digest of its bytes, but the log, which each run adds to.
std::map<std::string, std::size_t> Snapshot(const fs::path& folder) {
  // Comparing two of these maps finds files added, removed or changed. Owners and modes are not
  // part of it, so a snapshot taken before a change of modes can equal one taken after.
  std::map<std::string, std::size_t> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename() != "arena.log")
      files[entry.path().filename().string()] = std::hash<std::string>{}(Contents(entry.path()));
  return files;
}

class StartupPermissionsE2E : public StartupE2E {
 protected:
  void SetUp() override {
    StartupE2E::SetUp();
    std::optional<ModeBoundPlayer> found = PlayerBoundByModes();
    if (!found) {
      // Skipping leaves SetUp here and the test body does not run, but TearDown still does, with
      // the folder's path empty; its error code takes up what comes of that.
      GTEST_SKIP() << "no user \"nobody\" to run the game as";
    }
    player = *found;
    // The player's own data folder, reached through the test's folder.
    folder = dataDir / "player";
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), player.uid, player.gid), 0);
    // mkdtemp makes the folder for its owner alone. The execute bit lets the player's user pass
    // through to the subfolder without being able to list the test's own files.
    fs::permissions(dataDir, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
  }
  void TearDown() override {
    // The folder may have been left read-only for the player; the test's user removes it.
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    StartupE2E::TearDown();
  }

  RunResult PlayAsPlayer(const std::string& script) {
    return Play(script, folder, player.launcher);
  }

  // A player who has played: an account on the device and a character in the database.
  void StartOnce() {
    // A failed ASSERT leaves only this helper, not the test that called it, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop there.
    const RunResult first = PlayAsPlayer(kFirstStartToTheMenu);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    ASSERT_EQ(first.Count(kSignedUp), 1) << first.output;
  }

  // The same player on the same character, nothing signed up anew.
  void ExpectTheCharacterPlaysOn() {
    const RunResult run =
        PlayAsPlayer(std::string("expect-scene title 5\ntap Canvas/Screen\n") + kReachMenu);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.Count(kSignedUp), 0) << run.output;
    EXPECT_EQ(run.Count(kLoggedIn), 1) << run.output;
    EXPECT_FALSE(run.Has("ok expect-scene create")) << run.output;
  }

  ModeBoundPlayer player;
  fs::path folder;
};

TEST_F(StartupPermissionsE2E, WhatThePlayerCannotWriteIsShownOnScreenAndLeftAsItWas) {
  ASSERT_NO_FATAL_FAILURE(StartOnce());
  const fs::path db = folder / "cloud.sqlite3";
  const fs::path shm = folder / "cloud.sqlite3-shm";
  const auto sound = Snapshot(folder);
  ASSERT_TRUE(sound.contains("cloud.sqlite3") && sound.contains("prefs.json"));
  // SQLite removes the -shm file when the last connection closes. Its absence here means the third
  // case works with a file of its own making.
  ASSERT_FALSE(sound.contains("cloud.sqlite3-shm")) << "the game closed its database";
  // In octal these are 0444 and 0644 for the files and 0755 for the folder; the second case takes
  // the owner's write bit away and leaves 0555.
  const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const auto readWrite = readOnly | fs::perms::owner_write;
  const auto folderOpen = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
  struct Case {
    const char* what;
    std::function<void()> spoil, mend;
    const char* reason;  // what the screen says
  };
  const Case cases[] = {
      {"a read-only database", [&] { fs::permissions(db, readOnly); },
       [&] { fs::permissions(db, readWrite); }, "データベースのファイルに書き込めません"},
      {"a data folder that cannot be written",
       [&] { fs::permissions(folder, folderOpen & ~fs::perms::owner_write); },
       [&] { fs::permissions(folder, folderOpen); }, "データのフォルダに書き込めません"},
      // Left by a run of another user (the test's, when it is root), or read-only.
      {"a -shm the player cannot write",
       [&] {
         std::ofstream(shm, std::ios::binary) << std::string(32768, '\0');
         fs::permissions(shm, readOnly);
       },
       [&] { fs::remove(shm); }, "データベースの作業用ファイル"},
  };
  // Each case spoils one thing, runs the game, compares with the state just after the spoiling,
  // then mends it and compares with the first snapshot. The next case therefore starts from the
  // same files.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.spoil();
    const auto before = Snapshot(folder);
    const RunResult run = PlayAsPlayer(
        "expect-scene startup-problem 5\n"
        "text Canvas/Panel/Reason\n"
        "text Canvas/Panel/Path\n"
        "text Canvas/Panel/Advice\n"
        "tap Canvas/Screen\n"
        "expect-quit 2\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("ok text Canvas/Panel/Reason " + std::string(c.reason))) << run.output;
    EXPECT_TRUE(run.Has("ok text Canvas/Panel/Path " + db.string())) << run.output;
    // The two driver lines must follow each other directly: the tap on the problem screen is what
    // ends the program.
    EXPECT_TRUE(run.Has("ok tap Canvas/Screen\nok expect-quit")) << run.output;
    EXPECT_FALSE(run.Has("ok expect-scene title"));
    EXPECT_EQ(Snapshot(folder), before) << "a file was changed, made or removed";
    c.mend();
    EXPECT_EQ(Snapshot(folder), sound);
  }
  // After all the refusals the same account still logs in to the same character, which equal file
  // contents alone would not show.
  ExpectTheCharacterPlaysOn();
}

TEST_F(StartupPermissionsE2E, APreferenceFileThePlayerCannotReadIsShownAndNeverReplaced) {
  ASSERT_NO_FATAL_FAILURE(StartOnce());
  const fs::path prefs = folder / "prefs.json";
  // Read before the modes change, because afterwards an ordinary user could not open the file to
  // learn what it held.
  const std::string stored = Contents(prefs);
  // As a run of the game as root leaves it: root's own, for root alone.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(prefs.c_str(), 0, 0), 0);
  }
  // Root's own file with 0600 shuts out nobody. An ordinary user owns the file, so every bit has
  // to go before the game is refused.
  fs::permissions(
      prefs, ::geteuid() == 0 ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::none);
  const auto before = Snapshot(folder);
  const RunResult run = PlayAsPlayer(
      "expect-scene startup-problem 5\n"
      "text Canvas/Panel/Reason\n"
      "text Canvas/Panel/Path\n"
      "tap Canvas/Screen\n"
      "expect-quit 2\n");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(run.Has("ok text Canvas/Panel/Reason 設定ファイルを読めません")) << run.output;
  EXPECT_TRUE(run.Has("ok text Canvas/Panel/Path " + prefs.string())) << run.output;
  EXPECT_EQ(run.Count(kSignedUp), 0) << "no account is made over the one in the file";
  EXPECT_EQ(Snapshot(folder), before);

  ASSERT_EQ(::chown(prefs.c_str(), player.uid, player.gid), 0);
  fs::permissions(prefs, fs::perms::owner_read | fs::perms::owner_write);
  // For an ordinary user the two snapshots above could not open this file and took it for empty.
  // Only now, with owner and modes restored, can its bytes be compared with those read at the
  // start.
  EXPECT_EQ(Contents(prefs), stored) << "the account on the device was replaced";
  ExpectTheCharacterPlaysOn();
}

}  // namespace
