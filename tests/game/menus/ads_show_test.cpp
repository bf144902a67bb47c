/*
 * Checks how rewarded ads are shared between a primary network and a fallback, using fakes for
 * both. The first engine step starts the primary network, so tests step once before asking for an
 * ad. A request goes to the primary if it is ready and otherwise to the fallback, and the outcome
 * comes back through the handler given with it.
 */
#include "game/app/ads_show.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/runtime.h"
#include "game/app/app_manager.h"
#include "menu_fakes.h"

namespace {

class AdsShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pa::InstallServices({.primaryAds = &primary, .fallbackAds = &fallback});
    runtime = std::make_unique<pa::Runtime>();
    ads = pa::GameObject::Create("Ads")->AddComponent<AdsShow>();
  }
  void TearDown() override {
    // The runtime goes first, so its objects are torn down while the fake services are still
    // installed.
    runtime.reset();
    pa::InstallServices({});
    AppManager::IsDebug = false;
  }

  FakePrimary primary;
  FakeFallback fallback;
  std::unique_ptr<pa::Runtime> runtime;
  AdsShow* ads = nullptr;
  std::vector<pa::ShowResult> results;
};

TEST_F(AdsShowTest, StartsThePrimaryNetworkWithTheBuildsMediaIdentifier) {
  runtime->Step();
  ASSERT_EQ(primary.mediaId, ads->PrimaryMediaId);
  ASSERT_EQ(primary.mediaId.size(), 33u);
  EXPECT_EQ(primary.mediaId[0], 'm');
  // The identifier is an 'm' followed by 32 lowercase hexadecimal digits; the search starts at
  // index 1 to skip the 'm'.
  EXPECT_EQ(primary.mediaId.find_first_not_of("0123456789abcdef", 1), std::string::npos);
  EXPECT_FALSE(primary.testMode());
}

TEST_F(AdsShowTest, DebugBuildsRunThePrimaryNetworkInTestMode) {
  // The flag has to be set before the first step, because that is when the network is started and
  // its mode chosen.
  AppManager::IsDebug = true;
  runtime->Step();
  EXPECT_TRUE(primary.testMode());
}

TEST_F(AdsShowTest, PrefersThePrimaryNetworkAndFallsBackOnRewardedVideo) {
  struct Case {
    bool primaryReady, fallbackReady;
    bool showReady;
    int primaryShows, fallbackShows;
  };
  const Case cases[] = {
      {true, true, true, 1, 0},
      {true, false, true, 1, 0},
      {false, true, true, 0, 1},
      {false, false, false, 0, 1},  // asked anyway: the fallback reports its own failure
  };
  runtime->Step();
  for (const Case& c : cases) {
    primary.ready = c.primaryReady;
    fallback.ready = c.fallbackReady;
    // The fakes live through all the cases, so their counters are cleared to count one request at
    // a time.
    primary.shows = fallback.shows = 0;
    EXPECT_EQ(ads->ShowReady(), c.showReady);
    ads->ShowRewardedAd([](pa::ShowResult) {});
    EXPECT_EQ(primary.shows, c.primaryShows);
    EXPECT_EQ(fallback.shows, c.fallbackShows);
    if (c.fallbackShows) {
      EXPECT_EQ(fallback.shownPlacement, "rewardedVideo");
    }
  }
}

TEST_F(AdsShowTest, PrimaryOutcomeReachesTheHandlerOnceFinishedOrFailed) {
  runtime->Step();
  primary.ready = true;
  ads->ShowRewardedAd([this](pa::ShowResult r) { results.push_back(r); });
  primary.Finish(15, false);
  EXPECT_EQ(results, std::vector<pa::ShowResult>{pa::ShowResult::Finished});
  // The second request brings its own handler, and the list grows by exactly one entry, so the
  // first handler was not called again.
  ads->ShowRewardedAd([this](pa::ShowResult r) { results.push_back(r); });
  primary.Finish(5, true);
  EXPECT_EQ(results,
            (std::vector<pa::ShowResult>{pa::ShowResult::Finished, pa::ShowResult::Failed}));
}

TEST_F(AdsShowTest, FallbackOutcomeGoesStraightToTheHandler) {
  runtime->Step();
  fallback.ready = true;
  ads->ShowRewardedAd([this](pa::ShowResult r) { results.push_back(r); });
  // Skipped reaches the handler unchanged.
  fallback.Finish(pa::ShowResult::Skipped);
  EXPECT_EQ(results, std::vector<pa::ShowResult>{pa::ShowResult::Skipped});
}

}  // namespace
