// The rules of a player's display name.

#include "game/app/player_name.h"

#include <gtest/gtest.h>

#include "platform/engine.h"

namespace {

TEST(PlayerName, TrimsBlanksAndRefusesWhatCannotBeAName) {
  // A face that draws everything below the emoji planes.
  pa::SetGlyphCoverage([](char32_t c) { return c < 0x1F000; });
  struct Case {
    const char* typed;
    const char* name;     // the accepted name, or null when refused
    const char* problem;  // the word when refused
  };
  const Case cases[] = {
      {"Hero", "Hero", nullptr},
      {"  Hero  ", "Hero", nullptr},
      {"\t Hero \u00a0", "Hero", nullptr},
      {"\u3000たろう\u3000", "たろう", nullptr},
      {"Mr Big", "Mr Big", nullptr},
      {"ＡＢＣＤＥＦＧＨＩＪ", "ＡＢＣＤＥＦＧＨＩＪ", nullptr},
      {"  あいうえおかきくけこ  ", "あいうえおかきくけこ", nullptr},
      {"", nullptr, "名前を入力してください"},
      {"   ", nullptr, "名前を入力してください"},
      {"\u3000\t\u00a0", nullptr, "名前を入力してください"},
      {"あいうえおかきくけこさ", nullptr, "名前は10文字までです"},
      {"ABCDEFGHIJK", nullptr, "名前は10文字までです"},
      {"  ABCDEFGHIJ", "ABCDEFGHIJ", nullptr},  // the blanks trimmed do not count
      {"\u3000ABCDEFGHIJ\u3000 ", "ABCDEFGHIJ", nullptr},
      {"  ABCDEFGHIJK  ", nullptr, "名前は10文字までです"},
      {"He\nro", nullptr, "使えない文字が含まれています"},
      {"a\tb", nullptr, "使えない文字が含まれています"},
      {"Hero\x7f", nullptr, "使えない文字が含まれています"},
      {"\u202eoreH", nullptr, "使えない文字が含まれています"},  // reads backwards
      {"Her\u200bo", nullptr, "使えない文字が含まれています"},  // an invisible space
      {"A\u200db", nullptr, "使えない文字が含まれています"},
      {"\xff\xfe", nullptr, "使えない文字が含まれています"},      // not UTF-8
      {"Hero\xe3\x81", nullptr, "使えない文字が含まれています"},  // cut short
      {"Hero\U0001F525", nullptr, "表示できない文字が含まれています"},
  };
  for (const Case& c : cases) {
    const PlayerNameCheck check = CheckPlayerName(c.typed);
    if (c.name) {
      EXPECT_TRUE(check.ok()) << c.typed << ": " << (check.problem ? check.problem : "");
      EXPECT_EQ(check.name, c.name) << c.typed;
    } else {
      EXPECT_FALSE(check.ok()) << c.typed;
      EXPECT_STREQ(check.problem, c.problem) << c.typed;
    }
  }
  pa::SetGlyphCoverage(nullptr);
  EXPECT_TRUE(CheckPlayerName("Hero\U0001F525").ok()) << "without a face, nothing is undrawable";
}

TEST(PlayerName, TheCountShownIsWhatTheLimitCounts) {
  struct Case {
    const char* typed;
    int length;
  };
  const Case cases[] = {
      {"", 0},
      {"   ", 0},
      {"Hero", 4},
      {"  Hero  ", 4},
      {"Mr Big", 6},
      {"  ABCDEFGHIJ", 10},
      {"ABCDEFGHIJK", 11},
      {"\u3000勇者ああああ\u3000", 6},
      {"Hero\U0001F525", 5},
      {"\xff\xfe", 2},  // not UTF-8: a byte a character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlayerNameLength(c.typed), c.length) << c.typed;
    // A name the check takes is never longer than the count said.
    const PlayerNameCheck check = CheckPlayerName(c.typed);
    EXPECT_EQ(check.ok() || check.problem != NAME_TOO_LONG_TEXT, c.length <= PLAYER_NAME_LIMIT)
        << c.typed;
  }
}

}  // namespace
