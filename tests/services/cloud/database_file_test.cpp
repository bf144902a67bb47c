// The operators' check and recovery of a damaged embedded database, on a real file: what a
// recovery holds is counted from the new file, the damaged one is only read, and nothing is
// left beside it.

#include "services/cloud/database_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "services/cloud/cloud_admin.h"

namespace pa::cloud {
namespace {

namespace fs = std::filesystem;

// Together with the 120-character note of each player, these counts must fill at least six leaf
// pages, which the recovery test requires.
constexpr int kPlayers = 150;
constexpr int kItems = 50;
// Overwrite turns page numbers into file offsets with this, so it must equal the page size of the
// database under test.
constexpr int kPageSize = 4096;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Any "-wal", "-shm" or half-made file shows up here, so comparing the whole set proves that
// nothing extra was left.
std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

std::map<std::string, std::int64_t> ByClass(const RecoveredDatabase& recovered) {
  std::map<std::string, std::int64_t> rows;
  for (const auto& r : recovered.rows)
    rows[r.what] = r.count;
  return rows;
}

class DatabaseFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pa-dbfile-XXXXXX").string();
    // mkdtemp writes the final name over the six X's in place, so the path is taken from pattern
    // only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    // Must be the name CloudAdmin::Embedded gives its file in this folder; the end of MakeDatabase
    // checks it.
    db = dir / "cloud.sqlite3";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // A database as operators and players leave it: the version record, a boss, players with
  // their items; closed, so the file alone holds it.
  void MakeDatabase() {
    std::string error;
    auto admin = CloudAdmin::Embedded(dir.string(), error);
    ASSERT_TRUE(admin) << error;
    ASSERT_FALSE(admin->Init());
    ASSERT_FALSE(admin->SetVersion("1.0.0", "1.0.0", 100));
    std::string id;
    ASSERT_FALSE(admin->CreateBoss(900, 4, 12, id));
    const CloudAcl acl = CloudAcl::PublicReadOwnerWrite("owner");
    for (int i = 0; i < kPlayers; ++i) {
      // Rows differ so that they can't all look alike on a page: i = 27 gives "player27", level 28
      // and a note of 120 times "b".
      ASSERT_FALSE(admin->Create("player",
                                 {{"playerName", "player" + std::to_string(i)},
                                  {"level", i % 40 + 1},
                                  {"note", std::string(120, static_cast<char>('a' + i % 26))}},
                                 acl, id));
    }
    for (int i = 0; i < kItems; ++i)
      ASSERT_FALSE(admin->Create("item", {{"itemID", 1000 + i}}, acl, id));
    // Closing the last connection makes SQLite copy its log into the file and delete it. The tests
    // read and damage the file directly, so rows still in a "-wal" would escape them; the next
    // line checks that none is left.
    admin.reset();
    ASSERT_EQ(FilesIn(dir), std::set<std::string>{"cloud.sqlite3"});
  }

  // The pages that hold the objects' rows, in file order.
  std::vector<int> ObjectPages() {
    std::vector<int> pages;
    sqlite3* handle = nullptr;
    // Immutable, so this look makes no "-wal" or "-shm" of its own.
    const std::string uri = "file:" + db.string() + "?mode=ro&immutable=1";
    // SQLITE_OPEN_URI is what makes SQLite heed the parameters in the name. An immutable open also
    // ignores any log, so the database must be closed before this is called.
    EXPECT_EQ(
        sqlite3_open_v2(uri.c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr),
        SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // dbstat is SQLite's own table of page use and exists only in builds that enable it; otherwise
    // the prepare fails with the message below. Leaf pages are asked for because interior pages of
    // a table hold only keys and links.
    EXPECT_EQ(sqlite3_prepare_v2(handle,
                                 "SELECT pageno FROM dbstat WHERE name = 'cloud_object' AND "
                                 "pagetype = 'leaf' ORDER BY pageno",
                                 -1, &st, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(handle);
    // After a failed prepare st is null: the step then returns an error code, the loop ends and
    // the caller gets an empty list.
    while (sqlite3_step(st) == SQLITE_ROW)
      pages.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(handle);
    return pages;
  }

  // Writes noise over part of one page, with a fixed seed so that each run does the same damage.
  // `at` plus `bytes` must stay within kPageSize, or the next page is hit too.
  void Overwrite(int page, std::size_t bytes, std::size_t at = 0) {
    std::mt19937 random(7);
    std::string noise(bytes, '\0');
    for (char& c : noise)
      c = static_cast<char>(random());
    // Opening for both reading and writing keeps the contents; writing alone would empty the file
    // first.
    std::fstream file(db, std::ios::in | std::ios::out | std::ios::binary);
    // SQLite counts pages from 1: page 3 with `at` 8 starts at 2 * 4096 + 8 = 8200.
    file.seekp(static_cast<std::streamoff>(page - 1) * kPageSize + static_cast<std::streamoff>(at));
    file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }

  fs::path dir;
  fs::path db;
};

TEST_F(DatabaseFile, RecoveryKeepsEveryReadableRowAndCountsThemFromTheNewFile) {
  // An ASSERT inside the helper only leaves the helper; this wrapper ends the test as well.
  ASSERT_NO_FATAL_FAILURE(MakeDatabase());
  const std::vector<int> pages = ObjectPages();
  ASSERT_GE(pages.size(), 6u) << "too few pages of objects to damage one among them";
  // And the version record, the boss that init makes and ours.
  const std::int64_t all = kPlayers + kItems + 3;

  struct Case {
    const char* what;
    int damagedPage;  // 0: none
    // Both bounds are inclusive. There are 150 + 50 + 3 = 203 rows, so the sound file must give
    // exactly 203 and the damaged one 163 to 202: losing no row at all would mean the damage had
    // missed.
    std::int64_t atLeast;
    std::int64_t atMost;
  };
  // A leaf page holds at most a few dozen of these rows; the rest must come through.
  const std::vector<Case> cases = {
      {"a sound file", 0, all, all},
      {"one damaged page among the objects", pages[pages.size() / 2], all - 40, all - 1},
  };
  // Each case starts again from these bytes, so damage from one can't carry over to the next.
  const std::string sound = ReadAll(db);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    { std::ofstream(db, std::ios::binary | std::ios::trunc) << sound; }
    if (c.damagedPage) Overwrite(c.damagedPage, kPageSize);
    // Taken after the damage, as it is the damaged file that recovery must leave as it was.
    const std::string before = ReadAll(db);

    std::string error;
    const RecoveredDatabase recovered = RecoverDatabase(db.string(), error);
    ASSERT_TRUE(recovered) << error;
    EXPECT_GE(recovered.total, c.atLeast);
    EXPECT_LE(recovered.total, c.atMost);
    const auto rows = ByClass(recovered);
    // These counts are exact in the damaged case too, so the version record and both bosses have
    // to come through it.
    EXPECT_EQ(rows.at("version"), 1);
    EXPECT_EQ(rows.at("eventboss"), 2);
    EXPECT_GT(rows.at("player"), 0);
    // Nobody signed up, yet the entry must be present: at() throws on a missing key, so a count of
    // zero has to be reported, not left out.
    EXPECT_EQ(rows.at("accounts"), 0);
    // The counts are the new file's own, and it opens as a sound database.
    std::vector<std::string> findings;
    // The result says only that the check could run; the verdict is in the findings, a single "ok"
    // for a sound file.
    ASSERT_TRUE(CheckDatabaseIntegrity(recovered.path, findings, error)) << error;
    EXPECT_EQ(findings, std::vector<std::string>{"ok"});

    EXPECT_EQ(ReadAll(db), before) << "the damaged file was changed";
    EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"cloud.sqlite3",
                                                   fs::path(recovered.path).filename().string()}))
        << "something was left beside the file";
    // The next case expects just the database and its own recovered file in the folder.
    fs::remove(recovered.path);
  }
}

TEST_F(DatabaseFile, NothingToRecoverFailsWithAReasonAndLeavesNoFile) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::mt19937 random(11);
  std::string noise(16 * kPageSize, '\0');
  for (char& c : noise)
    c = static_cast<char>(random());
  // The header text is 15 characters and a zero byte. The length of 16 is given because a string
  // made from the literal alone would end before that zero. Noise follows at once, so only the
  // first 16 bytes look like a database.
  const std::vector<Case> cases = {
      {"random bytes", noise},
      {"a database header over random pages", std::string("SQLite format 3\0", 16) + noise},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    { std::ofstream(db, std::ios::binary | std::ios::trunc) << c.bytes; }
    std::string error;
    const RecoveredDatabase recovered = RecoverDatabase(db.string(), error);
    EXPECT_FALSE(recovered);
    EXPECT_EQ(recovered.total, 0);
    // The reason has to name the file, so an operator can tell which one failed.
    EXPECT_NE(error.find(db.string()), std::string::npos) << error;
    EXPECT_EQ(FilesIn(dir), std::set<std::string>{"cloud.sqlite3"});
    EXPECT_EQ(ReadAll(db), c.bytes);
  }
}

TEST_F(DatabaseFile, ACheckOfADamagedFileReportsItAndLeavesNothingBesideIt) {
  ASSERT_NO_FATAL_FAILURE(MakeDatabase());
  const std::vector<int> pages = ObjectPages();
  ASSERT_FALSE(pages.empty());
  // Bytes 8 to 71 of the page: the 8-byte header of a leaf page survives, and the noise falls on
  // the list of two-byte row offsets after it. The file's own header is untouched, so only a full
  // check can notice.
  Overwrite(pages[pages.size() / 2], 64, 8);
  const std::string before = ReadAll(db);

  EXPECT_FALSE(CheckDatabaseFile(db.string()));  // the file itself still looks like one
  std::vector<std::string> findings;
  std::string error;
  ASSERT_TRUE(CheckDatabaseIntegrity(db.string(), findings, error)) << error;
  // Must stop the test when it fails, as the next line reads the first finding.
  ASSERT_FALSE(findings.empty());
  EXPECT_NE(findings[0], "ok");
  EXPECT_EQ(FilesIn(dir), std::set<std::string>{"cloud.sqlite3"});
  EXPECT_EQ(ReadAll(db), before);
}

}  // namespace
}  // namespace pa::cloud
