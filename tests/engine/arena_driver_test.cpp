// The automation driver through the real arena program, against the demo scenes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/automation_driver.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

// Runs a shell command within a minute; its standard output goes to `out`. The exit code, or -1.
int Capture(const std::string& cmd, std::string& out) {
  // Going through the shell is what lets callers use quotes, pipes and redirections in `cmd`.
  return pa::testing::RunAndCapture({"/bin/sh", "-c", cmd}, out, std::chrono::minutes(1));
}

struct Result {
  // Starts at the value Capture gives for no exit code, so an unfilled Result cannot pass for a
  // success.
  int exitCode = -1;
  std::vector<std::string> lines;
};

// Each test works in a new temporary folder that holds its script, the program's data folder and
// the captured standard error.
class ArenaDriverTest : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array rather than
    // a pointer to a literal.
    char tmpl[] = "/tmp/arena-driver-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  Result Run(const std::string& script, const std::string& extra = "") {
    const fs::path file = dir / "script.txt";
    // The unnamed stream is closed at the end of this statement, so the script is fully on disk
    // before the program starts.
    std::ofstream(file) << script;
    // `extra` follows the fixed options so that a test can add to them or override one. Standard
    // error goes to its own file, which keeps it out of the result lines and lets a test read it
    // after the run.
    const std::string cmd = std::string(ARENA_BINARY) +
                            " --headless --room 127.0.0.1:0 --scene demo --data-dir '" +
                            (dir / "data").string() + "' --script '" + file.string() + "' " +
                            extra + " 2>'" + (dir / "stderr.txt").string() + "'";
    Result r;
    std::string out;
    r.exitCode = Capture(cmd, out);
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
      r.lines.push_back(line);
    return r;
  }
};

TEST_F(ArenaDriverTest, DemoScriptPassesEveryCommand) {
  // The order matters: two taps come before the label is expected to read 2, the name is typed
  // before the greeting is read, and the toggle is tapped between the two looks at the panel. The
  // name is typed without quotes, and its space survives into the greeting.
  const Result r = Run(R"(# taps, text entry, panels, drags and a scene change
scene
tap Canvas/Counter
tap Canvas/Counter
expect-text Canvas/Counter/Label "Taps: 2"
type Canvas/Name Alice Smith
text Canvas/Greeting
expect-active Canvas/Panel false
tap Canvas/Toggle
active Canvas/Panel
drag Canvas/Pad 120 -40 4
expect-text Canvas/Pad/Delta "120,-40 up"
focus
pause
resume
blur
wait 0.5
frames 3
tap Canvas/Next
expect-scene demo-next 2
text Canvas/Message
tap Canvas/Quit
expect-quit
)");
  EXPECT_EQ(r.exitCode, 0);
  // These values are only printed by the script, so they are checked here; the script's own expect
  // commands show up in the exit code.
  EXPECT_THAT(r.lines, ::testing::Contains("ok scene demo"));
  EXPECT_THAT(r.lines, ::testing::Contains("ok text Canvas/Greeting Hello, Alice Smith"));
  EXPECT_THAT(r.lines, ::testing::Contains("ok active Canvas/Panel true"));
  EXPECT_THAT(r.lines, ::testing::Contains("ok text Canvas/Message Second scene"));
  // Contains ignores position and repeats, so this count is what notices a missing or doubled
  // line.
  EXPECT_EQ(r.lines.size(), 22u) << "one result line per command, none for the comment";
}

TEST_F(ArenaDriverTest, ATracePrintsAValueOnlyInTheFramesItChangedInWithTheTime) {
  const Result r =
      Run("trace Canvas/Counter x\n"
          "frames 5\n"
          "tap Canvas/Next\n"
          "expect-scene demo-next 2\n"
          "frames 5\n");
  ASSERT_EQ(r.exitCode, 0);
  std::vector<std::string> values;
  std::vector<double> times;
  for (const std::string& line : r.lines) {
    // The command's own result line starts with "ok", so this prefix keeps only the printed
    // values.
    if (!line.starts_with("trace Canvas/Counter x ")) continue;
    // Searching from the end finds the separator before the time even if the value itself held "
    // at ".
    const std::size_t at = line.rfind(" at ");
    ASSERT_NE(at, std::string::npos) << line;
    // The prefix is 23 characters long. In "trace Canvas/Counter x 12.5 at 0.1" the separator is
    // at 27, so the value is the 4 characters from 23 and the time starts at 31.
    values.push_back(line.substr(23, at - 23));
    times.push_back(std::stod(line.substr(at + 4)));
  }
  // The counter's place once, then its going with the scene; nothing for the still frames.
  ASSERT_EQ(values.size(), 2u) << ::testing::PrintToString(r.lines);
  EXPECT_NE(values[0], "(no object)");
  EXPECT_EQ(values[1], "(no object)");
  EXPECT_GT(times[1], times[0]);
}

TEST_F(ArenaDriverTest, FailuresStopTheScriptWithTheirExitCode) {
  struct Case {
    const char* script;
    int exitCode;
    const char* lastLine;
  };
  // Code 1 means a command ran and did not succeed; code 2 means the script itself is wrong: an
  // unknown command, a bad argument or an open quote. Where a valid command follows the failing
  // one, the failure still has to be the last line, which shows that the rest was not run.
  const Case cases[] = {
      {"expect-text Canvas/Counter/Label \"Taps: 9\" 0.5\nscene\n", 1,
       "fail line 1: expect-text Canvas/Counter/Label \"Taps: 9\" 0.5: the text is \"Taps: 0\""},
      {"expect-scene demo-next\n", 1, "fail line 1: expect-scene demo-next: the scene is demo"},
      {"tap Canvas/Nowhere\n", 1, "fail line 1: tap Canvas/Nowhere: no object at Canvas/Nowhere"},
      {"tap Canvas/Panel/Note\n", 1, "fail line 1: tap Canvas/Panel/Note: Note is not active"},
      {"expect-active Canvas/Panel true 0.2\n", 1,
       "fail line 1: expect-active Canvas/Panel true 0.2: Canvas/Panel is not active"},
      {"scene\nfly away\n", 2, "fail line 2: fly away: unknown command fly"},
      {"tap Canvas/Next\ntap Canvas/Quit\nscene\n", 1,
       "fail line 3: scene: the application has quit"},
      {"expect-quit 0.2\n", 1, "fail line 1: expect-quit 0.2: the application is still running"},
      {"wait soon\n", 2, "fail line 1: wait soon: usage: wait SECONDS"},
      {"text \"Canvas\n", 2, "fail line 1: text \"Canvas: unclosed quote"},
      {"text Ball\n", 1, "fail line 1: text Ball: Ball shows no text"},
  };
  // Every case is a new process, but the folder is shared: script.txt is overwritten and the data
  // folder carries over.
  for (const Case& c : cases) {
    const Result r = Run(c.script);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.script;
    // Calling back() on an empty vector is undefined, so a run without output has to end the test
    // here.
    ASSERT_FALSE(r.lines.empty()) << c.script;
    EXPECT_EQ(r.lines.back(), c.lastLine) << c.script;
  }
}

TEST_F(ArenaDriverTest, AGameSceneThatNeedsTheFirstSceneIsRefusedNotOpened) {
  // The later --scene wins over the demo one that Run passes.
  const Result r = Run("frames 1\n", "--scene dead");
  EXPECT_EQ(r.exitCode, 2);
  std::ifstream err(dir / "stderr.txt");
  // The inner parentheses keep this from being parsed as a function declaration. The stream
  // iterators copy every character, white space included.
  const std::string text((std::istreambuf_iterator<char>(err)), {});
  EXPECT_THAT(text, ::testing::HasSubstr("starts from its first scene"));
}

TEST_F(ArenaDriverTest, ScreenshotWritesAPngOfTheHeadlessFrame) {
  const fs::path shot = dir / "shot.png";
  const Result r = Run("tap Canvas/Counter\nscreenshot " + shot.string() + "\n");
  ASSERT_EQ(r.exitCode, 0) << (r.lines.empty() ? "" : r.lines.back());
  EXPECT_EQ(r.lines.back(), "ok screenshot " + shot.string());
  std::ifstream png(shot, std::ios::binary);
  // The string begins as eight zero bytes, so a missing or empty file fails the comparison. Only
  // the PNG signature is compared, not the picture.
  std::string magic(8, '\0');
  png.read(magic.data(), 8);
  EXPECT_EQ(magic, std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(ArenaDriverTest, ScriptFromStandardInputAndABadCommandLine) {
  // Run always passes a script file, so the pipe is built by hand. The doubled backslash leaves \n
  // for printf to turn into a line end, and the pipeline's exit code is that of its last command,
  // the arena program.
  const std::string cmd = std::string("printf 'scene\\n' | ") + ARENA_BINARY +
                          " --headless --room 127.0.0.1:0 --scene demo --data-dir '" +
                          (dir / "data").string() + "' --script - 2>/dev/null";
  std::string out;
  EXPECT_EQ(Capture(cmd, out), 0);
  EXPECT_EQ(out, "ok scene demo\n");
  // A refused option ends the run before the script: exit code 2 and nothing on standard output.
  const Result bad = Run("scene\n", "--no-such-option");
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_TRUE(bad.lines.empty());
  EXPECT_TRUE(fs::exists(dir / "data" / "arena.log")) << "the log goes to the data folder";
}

TEST_F(ArenaDriverTest, RealtimeRunsTheHeadlessClockAtTheWallClocksPace) {
  const auto started = std::chrono::steady_clock::now();
  const Result r = Run("wait 1.5\n", "--realtime");
  // The measured time also covers starting and ending the process, which can only lengthen it.
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(r.exitCode, 0);
  // Paced frames never run ahead of the wall clock; the upper bound only catches a run that
  // does not end (the machine may be busy).
  EXPECT_GE(took.count(), 1.45);
  EXPECT_LT(took.count(), 30);
}

// README.md's command table, `arena --help` and the driver's own table say the same.
TEST(ArenaDriverCommands, TheReadmeAndTheHelpListTheDriversTable) {
  std::ifstream readme(README);
  ASSERT_TRUE(readme);
  std::vector<std::pair<std::string, std::string>> rows;  // usage, what it does
  bool inTable = false;
  for (std::string line; std::getline(readme, line);) {
    // Rows count from this heading to the first empty line; the separator row under it is skipped
    // because it has no backquote.
    if (line == "| command | what it does |") inTable = true;
    if (!inTable) continue;
    if (line.empty()) break;
    if (!line.starts_with("| `")) continue;
    const auto close = line.find("` | ");
    ASSERT_NE(close, std::string::npos) << line;
    // For "| `wait SECONDS` | Waits |" `close` is 15: the usage is the 12 characters from 3, and
    // the description is the 26 - 15 - 6 = 5 characters from 19, without the closing " |".
    std::string usage = line.substr(3, close - 3);
    for (std::size_t at; (at = usage.find("\\|")) != std::string::npos;)
      usage.erase(at, 1);  // a table cell escapes its bars
    rows.emplace_back(usage, line.substr(close + 4, line.size() - close - 6));
  }
  std::vector<std::pair<std::string, std::string>> table;
  for (const auto& c : pa::DriverCommands())
    table.emplace_back(std::string(c.usage), std::string(c.what));
  // Comparing whole vectors also requires the same order and the same number of rows.
  EXPECT_EQ(rows, table);

  std::string help;
  EXPECT_EQ(Capture(std::string(ARENA_BINARY) + " --help", help), 0);
  for (const auto& c : pa::DriverCommands()) {
    // The spaces on both sides keep a short usage from matching inside a longer one, as "text"
    // would in "expect-text".
    const auto at = help.find("  " + std::string(c.usage) + " ");
    ASSERT_NE(at, std::string::npos) << c.usage << "\n" << help;
    // Searching from `at` requires the description to come after its usage.
    EXPECT_NE(help.find(std::string(c.what), at), std::string::npos) << c.usage;
  }
}

}  // namespace
