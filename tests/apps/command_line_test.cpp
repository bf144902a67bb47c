// What the programs say and do when started with good and bad command lines.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/child_process.h"

namespace {

// Starts the built programs from a shell and checks their exit codes and what they print. One test
// walks a table of command lines; the other holds the options block of the README against the help
// text of the arena program. Both go through Start, which returns exit code and text together, so
// that a failed check can show everything the program said.
struct ProgramRun {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Program and arguments are joined into one shell line without quoting, so the shell splits `args`
// at spaces. Standard input is /dev/null: a program that reads it meets the end at once instead of
// waiting.
ProgramRun Start(const std::string& program, const std::string& args) {
  ProgramRun run;
  run.exitCode =
      pa::testing::RunAndCapture({"/bin/sh", "-c", program + " " + args + " 2>&1 </dev/null"},
                                 run.output, std::chrono::minutes(1));
  return run;
}

TEST(CommandLine, EveryProgramReadsAddressesAlikeAndRefusesBadOnesAtStart) {
  struct Case {
    const char* program;
    const char* args;
    int exitCode;
    const char* said;
  };
  // Refusals expect exit code 2, the version and the help 0. `said` need only occur somewhere in
  // the output. The window sizes sit just past the limits: 16385 is one above 16384, 63 one below
  // 64.
  const Case cases[] = {
      {PA_ARENA, "--headless --room 127.0.0.1:", 2,
       "--room: the address \"127.0.0.1:\" has no PORT"},
      {PA_ARENA, "--headless --room :5055", 2, "has no ADDR"},
      {PA_ARENA, "--headless --room 127.0.0.1:70000", 2, "0 to 65535"},
      {PA_ARENA, "--headless --room ws://127.0.0.1:0", 2, "must be 1 to 65535"},
      {PA_ARENA, "--headless --room ws://:5056", 2, "has no ADDR"},
      {PA_ARENA_ROOM, "--bind 127.0.0.1:", 2, "--bind: the address \"127.0.0.1:\" has no PORT"},
      {PA_ARENA_ROOM, "--bind 127.0.0.1:x", 2, "decimal digits"},
#ifdef PA_ARENA_LOAD  // a build without the benchmark programs has no load generator
      {PA_ARENA_LOAD, "--server 127.0.0.1:", 2, "--server: the address \"127.0.0.1:\" has no PORT"},
      {PA_ARENA_LOAD, "--server 127.0.0.1:0", 2, "must be 1 to 65535"},
#endif
      {PA_ARENA, "--window 16385x800", 2, "SDL opens no window larger than 16384 x 16384"},
      {PA_ARENA, "--window 63x800", 2, "at least 64 pixels"},
      {PA_ARENA, "--window big", 2, "WxH"},
      {PA_ARENA, "--no-such-option", 2, "unknown option --no-such-option"},
      {PA_ARENA, "--version", 0, "arena 0.0.1"},
      {PA_ARENA, "-h", 0, "usage: arena"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Start(c.program, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.program << " " << c.args << "\n" << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << c.program << " " << c.args << "\n"
                                                          << run.output;
  }
}

TEST(CommandLine, HelpListsEveryOptionTheReadmeListsAndTheDefaultDataFolder) {
  std::ifstream readme(PA_README);
  ASSERT_TRUE(readme);
  std::stringstream text;
  text << readme.rdbuf();
  const std::string all = text.str();
  // The options block of the README: the fenced lines that start with "arena [".
  const auto from = all.find("\narena [");
  ASSERT_NE(from, std::string::npos);
  // Without a closing fence find gives npos, and substr then takes the rest of the file.
  const std::string block = all.substr(from, all.find("```", from) - from);
  std::set<std::string> listed;
  // From "--room ADDR:PORT" this takes "--room"; the set keeps an option named twice only once.
  const std::regex option("--[a-z][a-z-]*");
  for (std::sregex_iterator it(block.begin(), block.end(), option), end; it != end; ++it)
    listed.insert(it->str());
  // Guards the loop below, which would pass without checking anything if the block yielded no
  // options.
  ASSERT_GE(listed.size(), 10u) << block;

  const ProgramRun help = Start(PA_ARENA, "--help");
  ASSERT_EQ(help.exitCode, 0) << help.output;
  for (const std::string& name : listed)
    EXPECT_NE(help.output.find("  " + name), std::string::npos) << name << "\n" << help.output;
  EXPECT_NE(help.output.find("Lattice/PandoraArena"), std::string::npos) << help.output;
}

}  // namespace
