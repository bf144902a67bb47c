/*
 * Exercises the rules of the ad simulation without running an engine: fills and reloads, the state
 * of a playing video, the parsing of settings and the form of a media identifier. Time is handed
 * in as plain seconds, so no test waits. An inventory is started first, then asked and consumed at
 * times that do not go backwards. A playback is advanced by time differences until an accepted
 * button call fixes its outcome.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/ads/ad_inventory.h"
#include "services/ads/ad_playback.h"
#include "services/ads/ad_settings.h"
#include "services/ads/simulated_ads.h"

namespace pa {
namespace {

TEST(AdInventory, FullFillIsReadyAtStartAndAgainOneReloadAfterAShowing) {
  // The braces hold the fill rate and the reload seconds. At rate 1 no load fails, so only timing
  // is under test: a showing at 5 plus a reload of 20 makes 25 the first ready moment, inclusive.
  AdInventory inventory({1.0, 20}, 7);
  EXPECT_FALSE(inventory.Ready(0)) << "nothing before the network starts";
  inventory.Start(0);
  EXPECT_TRUE(inventory.Ready(0));
  inventory.Consume(5);
  EXPECT_FALSE(inventory.Ready(5));
  EXPECT_FALSE(inventory.Ready(24.9));
  EXPECT_TRUE(inventory.Ready(25));
}

TEST(AdInventory, EmptyFillIsNeverReady) {
  AdInventory inventory({0.0, 0}, 7);
  inventory.Start(0);
  // With a reload time of 0, waiting cannot explain a false answer; the rate of 0 itself has to
  // refuse each load.
  for (int i = 0; i < 100; ++i)
    EXPECT_FALSE(inventory.Ready(i * 30.0));
}

TEST(AdInventory, PartialFillBringsAdsAtAboutItsRateAndRetriesAfterAReload) {
  AdInventory inventory({0.3, 10}, 12345);
  inventory.Start(0);
  int fills = 0;
  double now = 0;
  for (int load = 0; load < 2000; ++load) {
    if (inventory.Ready(now)) {
      ++fills;
      inventory.Consume(now);
    }
    // A failed load is not rolled again before its reload time.
    EXPECT_FALSE(inventory.Ready(now + 9.99));
    // The next pass lands exactly on the reload time, so each pass stands for one load.
    now += 10;
  }
  // At a rate of 0.3 about 600 of the 2000 loads fill. The bounds of 500 and 700 leave room for
  // chance, and the fixed seed makes the count repeatable.
  EXPECT_GT(fills, 2000 * 0.25);
  EXPECT_LT(fills, 2000 * 0.35);
}

TEST(AdInventory, TheSameSeedGivesTheSameFills) {
  AdInventory a({0.5, 1}, 99), b({0.5, 1}, 99);
  a.Start(0);
  b.Start(0);
  for (int i = 0; i < 50; ++i) {
    // Both are asked at the same time and consumed together, so a difference can only come from
    // the rolls.
    const bool ra = a.Ready(i), rb = b.Ready(i);
    ASSERT_EQ(ra, rb) << "at load " << i;
    if (ra) a.Consume(i), b.Consume(i);
  }
}

struct PlaybackStep {
  double at;  // seconds since the start of the video
  int secondsLeft;
  bool canSkip;
  bool canClose;
};

TEST(AdPlayback, CountdownSkipAndCloseFollowTheClock) {
  const PlaybackStep steps[] = {
      {0, 15, false, false},  {1, 14, false, false}, {4.9, 11, false, false}, {5, 10, true, false},
      {14.5, 1, true, false}, {15, 0, false, true},  {40, 0, false, true},
  };
  AdPlayback playback({15, 5});
  double clock = 0;
  for (const PlaybackStep& s : steps) {
    // The table holds absolute times while Advance takes a difference. Seconds left are rounded
    // up: at 4.9 the remaining 10.1 shows as 11, and at 14.5 the last half second shows as 1, so 0
    // appears only at the end.
    playback.Advance(s.at - clock);
    clock = s.at;
    EXPECT_EQ(playback.secondsLeft(), s.secondsLeft) << "at " << s.at;
    EXPECT_EQ(playback.canSkip(), s.canSkip) << "at " << s.at;
    EXPECT_EQ(playback.canClose(), s.canClose) << "at " << s.at;
  }
  EXPECT_EQ(playback.playtime(), 15) << "watching past the end counts the video's length";
}

TEST(AdPlayback, EndsOnceAndOnlyWhenTheButtonIsOffered) {
  AdPlayback playback({3, 1});
  playback.Advance(0.5);
  EXPECT_FALSE(playback.Skip());
  EXPECT_FALSE(playback.Close());
  // The clock stands at 1.2, past the skip time of 1; playtime drops the fraction and reports 1.
  playback.Advance(0.7);
  EXPECT_TRUE(playback.Skip());
  EXPECT_EQ(playback.outcome(), AdPlayback::Outcome::Skipped);
  EXPECT_EQ(playback.playtime(), 1);
  playback.Advance(5);
  EXPECT_FALSE(playback.Close()) << "a skipped video cannot also finish";
  EXPECT_EQ(playback.outcome(), AdPlayback::Outcome::Skipped);
}

TEST(AdPlayback, FinishedAfterClosingAtTheEnd) {
  AdPlayback playback({3, 1});
  playback.Advance(3);
  // At the end Close replaces Skip, so a video watched in full cannot be recorded as skipped.
  EXPECT_FALSE(playback.Skip());
  EXPECT_TRUE(playback.Close());
  EXPECT_FALSE(playback.Close());
  EXPECT_EQ(playback.outcome(), AdPlayback::Outcome::Finished);
}

struct SettingCase {
  const char* name;
  const char* value;
  bool ok;
};

TEST(AdSettings, AcceptsOnlyWellFormedValuesAndKeepsTheOldOnesOtherwise) {
  const SettingCase cases[] = {
      {"primary-fill", "0.25", true},  {"primary-fill", "1", true},
      {"primary-fill", "1.5", false},  {"primary-fill", "-0.1", false},
      {"primary-fill", "half", false}, {"primary-fill", "", false},
      {"fallback-fill", "0", true},    {"fallback-reload", "3.5", true},
      {"primary-reload", "-1", false}, {"primary-reload", "inf", false},
      {"primary-reload", "2x", false}, {"seed", "42", true},
      {"seed", "-4", false},           {"colour", "1", false},
  };
  for (const SettingCase& c : cases) {
    // Fresh settings for each row keep a value accepted earlier from hiding a change made by a
    // refused one.
    AdSettings settings;
    const AdSettings before = settings;
    std::string error;
    EXPECT_EQ(ApplyAdSetting(settings, c.name, c.value, &error), c.ok) << c.name << "=" << c.value;
    EXPECT_EQ(error.empty(), c.ok) << c.name << "=" << c.value;
    if (!c.ok) {
      EXPECT_EQ(settings.primary.fillRate, before.primary.fillRate);
      EXPECT_EQ(settings.primary.reloadSeconds, before.primary.reloadSeconds);
      EXPECT_EQ(settings.seed, before.seed);
    }
  }
  AdSettings s;
  // The error pointer may be null. The second check below catches a fallback key that writes into
  // the primary settings.
  ASSERT_TRUE(ApplyAdSetting(s, "fallback-reload", "3.5", nullptr));
  EXPECT_EQ(s.fallback.reloadSeconds, 3.5);
  EXPECT_EQ(s.primary.reloadSeconds, AdSettings{}.primary.reloadSeconds);
}

TEST(AdSettings, DefaultVideoLengthsAreFifteenAndThreeSeconds) {
  AdSettings s;
  EXPECT_EQ(s.video.videoSeconds, 15);
  EXPECT_EQ(s.video.skipAfterSeconds, 5);
  EXPECT_EQ(s.testVideo.videoSeconds, 3);
  EXPECT_EQ(s.testVideo.skipAfterSeconds, 1);
}

TEST(MediaId, IsTheLetterMAndThirtyTwoLowercaseHexDigits) {
  EXPECT_TRUE(IsValidMediaId("m0123456789abcdef0123456789abcdef"));
  EXPECT_FALSE(IsValidMediaId("m0123456789ABCDEF0123456789abcdef"));
  EXPECT_FALSE(IsValidMediaId("n0123456789abcdef0123456789abcdef"));
  // The length is exact: 31 digits here and 33 in the next case both fail.
  EXPECT_FALSE(IsValidMediaId("m0123456789abcdef0123456789abcde"));
  EXPECT_FALSE(IsValidMediaId("m0123456789abcdef0123456789abcdefa"));
  EXPECT_FALSE(IsValidMediaId("m0123456789abcdef0123456789abcdeg"));
  EXPECT_FALSE(IsValidMediaId(""));
}

}  // namespace
}  // namespace pa
