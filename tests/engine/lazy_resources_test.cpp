// Sprites painted on first load: once per run, kept, and failures loading empty with an error.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log_capture.h"
#include "platform/engine.h"

namespace pa {
namespace {

// The sprite takes its name from the texture, which lets the tests tell sprites apart by name.
SpriteRef Square(const std::string& name, int size) {
  return Resources::MakeSprite(std::make_shared<Texture>(name, size, size));
}

// A provider that counts how often it paints.
struct CountingProvider {
  // Shared with the registered providers, which may outlive this object, so the count stays valid
  // for both.
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  SpriteProvider Sheet(std::vector<std::string> names) const {
    return [calls = calls, names] {
      ++*calls;
      std::vector<SpriteRef> out;
      for (const std::string& n : names)
        out.push_back(Square(n, 4));
      return out;
    };
  }
};

// Registrations are static and are not removed by these tests, so each test uses paths of its own.
// Loading a single sprite from a sheet gives the first one.
TEST(LazySprites, NothingIsPaintedUntilLoadedThenOnlyOnceWhateverTheCall) {
  CountingProvider provider;
  Resources::RegisterSpriteProvider("Lazy/Sheet", provider.Sheet({"s_0", "s_1", "s_2"}));
  EXPECT_EQ(*provider.calls, 0);

  SpriteRef first = Resources::LoadSprite("Lazy/Sheet");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, "s_0");
  EXPECT_EQ(*provider.calls, 1);

  std::vector<SpriteRef> all = Resources::LoadAllSprites("Lazy/Sheet");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2]->name, "s_2");
  EXPECT_EQ(all[0], first) << "the painted sprite is kept, not painted again";
  EXPECT_EQ(Resources::LoadSprite("Lazy/Sheet"), first);
  EXPECT_EQ(*provider.calls, 1);
}

TEST(LazySprites, OnlyTheLoadedPathIsPainted) {
  CountingProvider a, b;
  Resources::RegisterSpriteProvider("Lazy/Only/a", a.Sheet({"a"}));
  Resources::RegisterSpriteProvider("Lazy/Only/b", b.Sheet({"b"}));
  ASSERT_NE(Resources::LoadSprite("Lazy/Only/a"), nullptr);
  EXPECT_EQ(*a.calls, 1);
  EXPECT_EQ(*b.calls, 0);
  // Paths match only in full: neither a parent path nor a longer one reaches a provider.
  EXPECT_EQ(Resources::LoadSprite("Lazy/Only"), nullptr) << "no prefix match";
  EXPECT_EQ(Resources::LoadSprite("Lazy/Only/a/x"), nullptr);
  EXPECT_EQ(*b.calls, 0);
}

// The label serves as the test's name and as the last part of its path, so it must be unique and
// made of letters, digits or underscores. The logged text is a piece of the error that must
// appear.
struct FailureCase {
  const char* label;
  SpriteProvider provider;
  const char* logged;
};
// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.label;
}

class LazySpriteFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LazySpriteFailure, LoadsEmptyWithOneLoggedErrorAndIsNotRetried) {
  const FailureCase& c = GetParam();
  const std::string path = std::string("Lazy/Failing/") + c.label;
  auto calls = std::make_shared<int>(0);
  // The wrapper counts before it calls the provider, so a provider that throws is counted too.
  Resources::RegisterSpriteProvider(path, [calls, inner = c.provider] {
    ++*calls;
    return inner();
  });
  LogCapture log;
  EXPECT_EQ(Resources::LoadSprite(path), nullptr);
  // This second load goes through the other call and meets the remembered failure, which is why
  // the count stays at 1.
  EXPECT_TRUE(Resources::LoadAllSprites(path).empty());
  EXPECT_EQ(*calls, 1);
  ASSERT_TRUE(log.Contains("painting sprite \"" + path + "\" failed"))
      << ::testing::PrintToString(log.lines());
  EXPECT_TRUE(log.Contains(c.logged));
  int failures = 0;
  // Each comparison adds 1 for a line that has the word, else 0.
  for (const std::string& line : log.lines())
    failures += line.find("failed") != std::string::npos;
  EXPECT_EQ(failures, 1) << "a failed path is remembered, not painted on every load";
}

INSTANTIATE_TEST_SUITE_P(
    Providers, LazySpriteFailure,
    ::testing::Values(FailureCase{"throws",
                                  []() -> std::vector<SpriteRef> {
                                    throw std::runtime_error("out of ink");
                                  },
                                  "out of ink"},
                      FailureCase{"empty", [] { return std::vector<SpriteRef>{}; }, "no sprites"},
                      FailureCase{"null",
                                  [] {
                                    // One null entry fails the whole sheet, so the good first
                                    // sprite is not returned either.
                                    return std::vector<SpriteRef>{Square("ok", 2), nullptr};
                                  },
                                  "null sprite"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(LazySprites, ARegistrationReplacesTheOneBeforeItPaintedOrNot) {
  CountingProvider old;
  Resources::RegisterSpriteProvider("Lazy/Replace/unpainted", old.Sheet({"old"}));
  SpriteRef fresh = Square("fresh", 3);
  // The provider is replaced before any load, so it never runs.
  Resources::RegisterSprite("Lazy/Replace/unpainted", fresh);
  EXPECT_EQ(Resources::LoadSprite("Lazy/Replace/unpainted"), fresh);
  EXPECT_EQ(*old.calls, 0);

  Resources::RegisterSprite("Lazy/Replace/ready", Square("ready", 3));
  CountingProvider later;
  // The other way round, a finished sprite gives way to a provider, which then paints on the first
  // load only.
  Resources::RegisterSpriteProvider("Lazy/Replace/ready", later.Sheet({"later"}));
  ASSERT_NE(Resources::LoadSprite("Lazy/Replace/ready"), nullptr);
  EXPECT_EQ(Resources::LoadSprite("Lazy/Replace/ready")->name, "later");
  EXPECT_EQ(*later.calls, 1);
}

TEST(LazySprites, AProviderMayLoadOtherPathsButNotItsOwn) {
  CountingProvider part;
  Resources::RegisterSpriteProvider("Lazy/Nested/part", part.Sheet({"part"}));
  Resources::RegisterSpriteProvider("Lazy/Nested/whole", [] {
    // This runs while the whole is being painted. The part is painted inside that load and kept,
    // so the later load gives the same sprite.
    SpriteRef p = Resources::LoadSprite("Lazy/Nested/part");
    return std::vector<SpriteRef>{p, Square("whole", 2)};
  });
  std::vector<SpriteRef> whole = Resources::LoadAllSprites("Lazy/Nested/whole");
  ASSERT_EQ(whole.size(), 2u);
  EXPECT_EQ(whole[0], Resources::LoadSprite("Lazy/Nested/part"));
  EXPECT_EQ(*part.calls, 1);

  LogCapture log;
  Resources::RegisterSpriteProvider("Lazy/Nested/self", [] {
    SpriteRef self = Resources::LoadSprite("Lazy/Nested/self");
    // The inner load gives null, so the provider paints its own sprite and the outer load still
    // succeeds.
    return std::vector<SpriteRef>{self ? self : Square("self", 2)};
  });
  SpriteRef self = Resources::LoadSprite("Lazy/Nested/self");
  ASSERT_NE(self, nullptr) << "the inner load gives empty instead of recursing";
  EXPECT_EQ(self->name, "self");
  EXPECT_TRUE(log.Contains("loaded while it is being painted"));
}

TEST(LazySprites, AProviderThatRegistersItsOwnPathAgainLosesToThatRegistration) {
  SpriteRef winner = Square("winner", 2);
  Resources::RegisterSpriteProvider("Lazy/Reentrant", [winner] {
    // The path changes hands while its provider runs. The load in progress must give the winner
    // and drop the painted result, and the second load checks that the loser was not stored
    // afterwards.
    Resources::RegisterSprite("Lazy/Reentrant", winner);
    return std::vector<SpriteRef>{Square("loser", 2)};
  });
  EXPECT_EQ(Resources::LoadSprite("Lazy/Reentrant"), winner);
  EXPECT_EQ(Resources::LoadSprite("Lazy/Reentrant"), winner);
}

}  // namespace
}  // namespace pa
