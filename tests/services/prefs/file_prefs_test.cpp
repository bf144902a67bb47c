/*
 * Checks that FilePrefs keeps its string values in one JSON file through reopening, refused
 * writes, broken files and writers killed halfway. Most tests write through one instance and read
 * through a new one on the same folder, so that the answer has to come from the disk and not from
 * memory. Others prepare the folder by hand and watch what opening does to it: broken files are
 * set aside and temp files of dead processes removed. The last test needs the separate writer
 * program named by PREFS_CRASH_WRITER.
 */
#include "services/prefs/file_prefs.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class FilePrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place with the name it picked.
    char pattern[] = "/tmp/prefs-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A file that cannot be opened reads as empty text, the same as an empty one.
  static std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void WriteFile(const fs::path& p, const std::string& text) {
    // The unnamed stream closes at the end of the statement, so the whole text is in the file
    // before a store opens it.
    std::ofstream(p, std::ios::binary) << text;
  }
  std::vector<fs::path> FilesStartingWith(const std::string& prefix) const {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename().string().starts_with(prefix)) found.push_back(e.path());
    }
    return found;
  }

  fs::path dir_;
};

// Each block closes its store before the next opens one, so what is seen there was really written,
// deletions included.
TEST_F(FilePrefsTest, KeysSurviveReopeningAndDeletesAreStored) {
  {
    pa::FilePrefs prefs(dir_);
    EXPECT_EQ(prefs.GetString("account", "none"), "none");
    EXPECT_FALSE(prefs.HasKey("account"));
    ASSERT_TRUE(prefs.SetString("account", "c2VjcmV0"));
    ASSERT_TRUE(prefs.SetString("ItemExpTime", "-8587440000000000000"));
    ASSERT_TRUE(prefs.SetString("account", "b3RoZXI="));  // replaces
    ASSERT_TRUE(prefs.SetString("empty", ""));
  }
  {
    pa::FilePrefs prefs(dir_);
    EXPECT_EQ(prefs.GetString("account"), "b3RoZXI=");
    EXPECT_EQ(prefs.GetString("ItemExpTime"), "-8587440000000000000");
    EXPECT_TRUE(prefs.HasKey("empty"));
    // An empty value counts as set, so the default is not used.
    EXPECT_EQ(prefs.GetString("empty", "default"), "");
    ASSERT_TRUE(prefs.DeleteKey("account"));
    // Deleting a key that is not there is a success, not an error.
    ASSERT_TRUE(prefs.DeleteKey("never-set"));
  }
  {
    pa::FilePrefs prefs(dir_);
    EXPECT_FALSE(prefs.HasKey("account"));
    EXPECT_EQ(prefs.GetString("ItemExpTime"), "-8587440000000000000");
    ASSERT_TRUE(prefs.DeleteAll());
  }
  pa::FilePrefs prefs(dir_);
  EXPECT_FALSE(prefs.HasKey("ItemExpTime"));
  EXPECT_FALSE(prefs.HasKey("empty"));
}

TEST_F(FilePrefsTest, MissingDataFolderIsCreatedOnFirstWrite) {
  pa::FilePrefs prefs(dir_ / "a" / "b");
  ASSERT_TRUE(prefs.SetString("k", "v"));
  // The first store is still open here, so the value must be on the disk once SetString returns,
  // not just when the store closes.
  EXPECT_EQ(pa::FilePrefs(dir_ / "a" / "b").GetString("k"), "v");
}

// Root ignores permission bits, so the unwritable stores are made from the file system's shape.
TEST_F(FilePrefsTest, UnwritableStoreReportsStorageErrorAndKeepsOldValues) {
  struct Case {
    const char* name;
    fs::path dataDir;
  };
  // No folder can be made beneath a plain file, so the first case fails at creating its data
  // folder.
  WriteFile(dir_ / "plain-file", "x");
  // A folder under the store's own name cannot be replaced by a file, so the second case fails
  // though its data folder exists.
  fs::create_directories(dir_ / "file-is-folder" / "prefs.json");
  const std::vector<Case> cases = {
      {"data folder under a plain file", dir_ / "plain-file" / "data"},
      {"store file is a folder", dir_ / "file-is-folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pa::FilePrefs prefs(c.dataDir);
    auto status = prefs.SetString("account", "new");
    EXPECT_FALSE(status.ok);
    EXPECT_FALSE(status.error.empty());
    EXPECT_FALSE(prefs.HasKey("account")) << "a refused write must not show in memory";
    EXPECT_FALSE(prefs.DeleteAll().ok);
    EXPECT_FALSE(prefs.Save().ok);
  }
}

TEST_F(FilePrefsTest, RefusedWriteLeavesEarlierValueInMemoryAndOnDisk) {
  pa::FilePrefs prefs(dir_);
  ASSERT_TRUE(prefs.SetString("account", "old"));
  // Only valid UTF-8 can be stored; this write is refused before the disk is touched.
  auto status = prefs.SetString("account", std::string("\xff\xfe", 2));
  // The bytes ff and fe occur nowhere in valid UTF-8. The old value is then checked in this
  // instance and through a new one, which reads the disk.
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(prefs.GetString("account"), "old");
  EXPECT_EQ(pa::FilePrefs(dir_).GetString("account"), "old");
}

TEST_F(FilePrefsTest, CorruptFileIsMovedAsideAndStoreStartsEmpty) {
  // The first two are no complete JSON; the next ones parse but have the wrong shape or a format
  // number the store does not know. The truncated one breaks off inside the account value, so a
  // lenient reader might still offer "abc".
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"garbage", "\x01\x02not json"},
      {"truncated", R"({"format":1,"values":{"account":"abc)"},
      {"not an object", R"(["format",1])"},
      {"unknown format", R"({"format":99,"values":{}})"},
      {"values not an object", R"({"format":1,"values":[1]})"},
      {"value not a string", R"({"format":1,"values":{"account":5}})"},
      {"empty file", ""},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // Starts each case with an empty folder, so exactly one file set aside can be expected.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    WriteFile(dir_ / "prefs.json", text);

    pa::FilePrefs prefs(dir_);
    EXPECT_FALSE(prefs.HasKey("account"));
    auto aside = FilesStartingWith("prefs.json.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside[0]), text) << "the broken file is kept as it was";

    // Having set the broken file aside, the store must be usable again at once.
    ASSERT_TRUE(prefs.SetString("account", "fresh"));
    EXPECT_EQ(pa::FilePrefs(dir_).GetString("account"), "fresh");
  }
}

// The two openings follow each other closely, so a name made from a coarse clock alone would be
// the same for both and the first file would be lost.
TEST_F(FilePrefsTest, SecondCorruptFileDoesNotOverwriteTheFirstOneSetAside) {
  WriteFile(dir_ / "prefs.json", "first");
  { pa::FilePrefs prefs(dir_); }
  WriteFile(dir_ / "prefs.json", "second");
  { pa::FilePrefs prefs(dir_); }
  auto aside = FilesStartingWith("prefs.json.corrupt-");
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents = {ReadFile(aside[0]), ReadFile(aside[1])};
  // Folder listings come in no fixed order, hence the sorting.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

TEST_F(FilePrefsTest, OpeningRemovesTempFilesOfDeadWritersOnly) {
  pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  // The number after tmp- is the writer's process id. The child has ended and been waited for, so
  // its id no longer belongs to a process; without the wait it would linger as a zombie and still
  // seem alive.
  const auto deadTemp = dir_ / ("prefs.json.tmp-" + std::to_string(dead));
  // The parent of this test run serves as the living writer: it is a different process and is
  // still there.
  const auto liveTemp = dir_ / ("prefs.json.tmp-" + std::to_string(::getppid()));
  WriteFile(deadTemp, "half");
  WriteFile(liveTemp, "being written");
  pa::FilePrefs prefs(dir_);
  EXPECT_FALSE(fs::exists(deadTemp));
  EXPECT_TRUE(fs::exists(liveTemp)) << "another game on this folder is still writing it";
}

// A writer killed at any moment leaves the old file or a whole new one, never a broken one.
TEST_F(FilePrefsTest, KillDuringWriteLeavesOldOrNewFile) {
  const std::string kOld = "old";
  // Rounds wait for 2, 3, 4, 2, 3 and 4 stored generations and then for 0 to 1500 microseconds
  // more.
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(dir_);
    ASSERT_TRUE(pa::FilePrefs(dir_).SetString("blob", kOld));

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child sends its output into the pipe and becomes the writer program. Exit code 127 is
    // reached only when that program could not be started, and the signal check below then reports
    // it.
    if (child == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      ::execl(PREFS_CRASH_WRITER, PREFS_CRASH_WRITER, dir_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // Let it store a few generations, then kill it a little later each round so the kill
    // lands at different points of a write.
    FILE* lines = ::fdopen(out[0], "r");
    ASSERT_NE(lines, nullptr);
    int stored = 0;
    // The loop also ends when the writer dies early, as the parent has closed its own writing end
    // and the pipe then runs dry.
    while (stored < 2 + round % 3 && std::fscanf(lines, "%d", &stored) == 1) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(300 * round));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::fclose(lines);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << status;
    ASSERT_GE(stored, 2);

    // The killed writer has been waited for, so opening the store should clear away the temp file
    // it may have left.
    pa::FilePrefs prefs(dir_);
    EXPECT_TRUE(FilesStartingWith("prefs.json.corrupt-").empty()) << "the file was broken";
    EXPECT_TRUE(FilesStartingWith("prefs.json.tmp-").empty()) << "stale temp file left";
    std::string value = prefs.GetString("blob");
    ASSERT_GE(value.size(), 3u);
    if (value == kOld) continue;
    // The writer puts its generation number at both ends of the value, divided off by colons. A
    // file mixed from two writes would show different numbers.
    auto head = value.substr(0, value.find(':'));
    auto tail = value.substr(value.rfind(':') + 1);
    EXPECT_EQ(head, tail);
    // May be higher than the last number read, since the writer went on until it was killed, but
    // never lower.
    EXPECT_GE(std::stoi(head), stored) << "a generation reported stored was lost";
    // Two numbers, two colons and 262144 bytes between them: generation 7 makes 1 * 2 + 2 + 262144
    // = 262148.
    EXPECT_EQ(value.size(), head.size() * 2 + 2 + 256 * 1024);
  }
}

}  // namespace
