/*
 * Runs the simulated ad networks inside an engine runtime and checks what the player sees and what
 * the game is told. A test starts a network, shows a video, lets frames pass and taps a button
 * found by its path under the overlay. The fixture's pump drives the ads once the runtime steps,
 * which is why results are expected only after further frames. The primary network reports to a
 * listener that fills one list, the fallback to the callback given with each showing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "platform/engine.h"
#include "services/ads/simulated_ads.h"

namespace pa {
namespace {

constexpr const char* kMediaId = "m0123456789abcdef0123456789abcdef";

struct Finished {
  std::string zoneId;
  int playtime;
  bool skipped;
};

class SimulatedAdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime = std::make_unique<Runtime>();
    Scenes::Register("adtest_menu", [](Scene) { GameObject::CreateUI("MenuThing"); });
    Scenes::Register("adtest_game", [](Scene) { GameObject::CreateUI("GameThing"); });
    // The menu scene has to be loaded before a showing, so that the overlay has a running scene to
    // appear over.
    ASSERT_TRUE(runtime->LoadFirstScene("adtest_menu"));
    Make({});
  }
  void TearDown() override {
    // The runtime goes first because its pump reaches the ads through this fixture; the other
    // order would leave a pump pointing at nothing.
    runtime.reset();
    ads.reset();
  }

  // Builds the ads anew with a fixed seed and, unless fills says otherwise, a certain fill with a
  // 30 second reload. These values replace whatever the caller passed for the same settings.
  void Make(AdSettings settings) {
    settings.seed = 5;
    settings.primary = {1, 30};
    settings.fallback = {1, 30};
    if (fills) {
      settings.primary.fillRate = fills->first;
      settings.fallback.fillRate = fills->second;
    }
    // The old pump reads the ads member and not a particular object, so leaving it in place would
    // pump the new ads twice a frame.
    if (pump) runtime->RemovePump(pump);
    ads = std::make_unique<SimulatedAds>(settings);
    pump = runtime->AddPump([this] { ads->Pump(); });
    // The listener belongs to the ads object just built, so each call has to add it again.
    ads->primary().onAdFinished.Add(
        [this](const std::string& zone, int playtime, bool skipped, const std::string&) {
          finished.push_back({zone, playtime, skipped});
        });
  }

  GameObject* Overlay() const { return GameObject::Find(AdOverlay::kRootName); }
  GameObject* Button(const char* name) const {
    return GameObject::Find(std::string(AdOverlay::kRootName) + "/" + name);
  }
  // A real press and release on the button's centre, delivered in the next frame.
  void Tap(const char* name) {
    GameObject* button = Button(name);
    // A failed assertion leaves only this helper; the calling test goes on to its next statement.
    ASSERT_NE(button, nullptr) << name << " is not offered";
    Vector2 at = static_cast<RectTransform*>(button->transform())->screenRect().center();
    // Press and release share one pointer number and one position, so together they form a click
    // on the button.
    runtime->input().PointerDown(1, at);
    runtime->input().PointerUp(1, at);
    runtime->Step();
  }

  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<SimulatedAds> ads;
  // Fill rates for primary and fallback. They take effect at the next Make, so a test sets them
  // and then builds again.
  std::optional<std::pair<double, double>> fills;
  // Zero means that no pump is registered yet.
  int pump = 0;
  std::vector<Finished> finished;
};

TEST_F(SimulatedAdsTest, PrimaryWatchedToTheEndReportsOnceNotSkipped) {
  ads->primary().Start(kMediaId);
  ASSERT_TRUE(ads->primary().CanShow());
  ads->primary().Show();
  ASSERT_NE(Overlay(), nullptr);
  // At 14.5 of 15 seconds Skip has long been offered and Close is still half a second away.
  runtime->StepSeconds(14.5);
  EXPECT_EQ(Button("Close"), nullptr) << "no close button before the end";
  EXPECT_NE(Button("Skip"), nullptr);
  runtime->StepSeconds(1);
  EXPECT_EQ(Button("Skip"), nullptr);
  Tap("Close");
  // Tap has already run the frame in which the press is handled, and even that one must not carry
  // the result.
  EXPECT_TRUE(finished.empty()) << "the result comes in a later frame";
  runtime->StepFrames(3);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_FALSE(finished[0].skipped);
  // More than 15 seconds have passed by now, but the playtime stops at the video's length.
  EXPECT_EQ(finished[0].playtime, 15);
  EXPECT_EQ(finished[0].zoneId, SimulatedPrimaryNetwork::kZoneId);
  EXPECT_EQ(Overlay(), nullptr);
  // A minute is twice the reload time, so neither waiting nor a reload may bring a second report.
  runtime->StepSeconds(60);
  EXPECT_EQ(finished.size(), 1u);
}

TEST_F(SimulatedAdsTest, SkipIsOfferedAfterFiveSecondsAndReportsSkipped) {
  ads->primary().Start(kMediaId);
  ads->primary().Show();
  // Stopping at 4.8 and resuming to 5.1 keeps both checks clear of the frame that crosses the 5
  // second mark.
  runtime->StepSeconds(4.8);
  EXPECT_EQ(Button("Skip"), nullptr);
  runtime->StepSeconds(0.3);
  Tap("Skip");
  runtime->StepFrames(2);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_TRUE(finished[0].skipped);
  EXPECT_EQ(finished[0].playtime, 5);
}

TEST_F(SimulatedAdsTest, TestModeShortensTheVideoAndTheSkipWait) {
  ads->primary().SetTestMode(true);
  ads->primary().Start(kMediaId);
  ads->primary().Show();
  // Test mode uses the short video: Skip after 1 second and the end at 3, so 1.1 and 3.1 lie just
  // past each.
  runtime->StepSeconds(1.1);
  EXPECT_NE(Button("Skip"), nullptr);
  runtime->StepSeconds(2);
  Tap("Close");
  runtime->Step();
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].playtime, 3);
}

TEST_F(SimulatedAdsTest, PrimaryNeedsAWellFormedMediaIdentifier) {
  // A refused start must not block a later one: the third call uses a good identifier and succeeds
  // on the same object.
  ads->primary().Start("m0123");
  EXPECT_FALSE(ads->primary().CanShow());
  ads->primary().Start("M0123456789ABCDEF0123456789ABCDEF");
  EXPECT_FALSE(ads->primary().CanShow());
  ads->primary().Start(kMediaId);
  EXPECT_TRUE(ads->primary().CanShow());
}

TEST_F(SimulatedAdsTest, ShowingWithNoAdReportsInALaterFrame) {
  fills = {0.0, 0.0};
  // SetUp has already built ads that fill each time, so they are built again for the zero rates to
  // count.
  Make({});
  ads->primary().Start(kMediaId);
  EXPECT_FALSE(ads->primary().CanShow());
  EXPECT_FALSE(ads->fallback().IsReady(SimulatedFallbackNetwork::kPlacement));
  std::vector<ShowResult> results;
  ads->primary().Show();
  ads->fallback().Show(SimulatedFallbackNetwork::kPlacement,
                       [&](ShowResult r) { results.push_back(r); });
  EXPECT_TRUE(finished.empty());
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(Overlay(), nullptr);
  runtime->Step();
  ASSERT_EQ(finished.size(), 1u);
  // The primary network has no separate failure value here: a missing ad arrives as skipped with 0
  // seconds played, while the fallback answers Failed.
  EXPECT_TRUE(finished[0].skipped);
  EXPECT_EQ(finished[0].playtime, 0);
  EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Failed});
}

TEST_F(SimulatedAdsTest, FallbackShowsOnlyItsPlacementAndReportsEachOutcome) {
  EXPECT_FALSE(ads->fallback().IsReady("banner"));
  ASSERT_TRUE(ads->fallback().IsReady(SimulatedFallbackNetwork::kPlacement));
  std::vector<ShowResult> results;
  ads->fallback().Show(SimulatedFallbackNetwork::kPlacement,
                       [&](ShowResult r) { results.push_back(r); });
  EXPECT_FALSE(ads->primary().CanShow()) << "one video on the screen at a time";
  runtime->StepSeconds(6);
  Tap("Skip");
  runtime->Step();
  EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Skipped});
  EXPECT_FALSE(ads->fallback().IsReady(SimulatedFallbackNetwork::kPlacement))
      << "the network reloads after a showing";
  // The reload takes 30 seconds, so after 31 the placement is ready for the second showing.
  runtime->StepSeconds(31);
  ASSERT_TRUE(ads->fallback().IsReady(SimulatedFallbackNetwork::kPlacement));
  ads->fallback().Show(SimulatedFallbackNetwork::kPlacement,
                       [&](ShowResult r) { results.push_back(r); });
  runtime->StepSeconds(15.1);
  Tap("Close");
  runtime->Step();
  EXPECT_EQ(results, (std::vector<ShowResult>{ShowResult::Skipped, ShowResult::Finished}));
}

TEST_F(SimulatedAdsTest, TheOverlayCoversTheScreenAndOutlivesASceneLoad) {
  ads->primary().Start(kMediaId);
  ads->primary().Show();
  runtime->Step();
  // A point near the corner, away from the middle of the screen: a hit there has to belong to the
  // overlay and not to the menu beneath.
  GameObject* top = EventSystem::RaycastTop({5, 5});
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(top->transform()->IsChildOf(Overlay()->transform())) << "touches stop at the ad";
  Scenes::LoadAsync("adtest_game");
  runtime->StepFrames(2);
  ASSERT_NE(GameObject::Find("GameThing"), nullptr);
  ASSERT_NE(Overlay(), nullptr);
  // Playback goes on across the scene change; the frames already run come on top of these 15
  // seconds.
  runtime->StepSeconds(15);
  Tap("Close");
  runtime->Step();
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_FALSE(finished[0].skipped);
}

// What the overlay says, from the first frame to the reward, is in the player's Japanese on
// both networks: no word of the machinery behind it.
TEST_F(SimulatedAdsTest, EveryTextOfTheOverlayIsJapanese) {
  // Looks for Latin letters only, so digits of the countdown and punctuation pass. It is called at
  // the moments when the texts differ: while a video plays and once it has ended.
  auto expectJapanese = [this] {
    ASSERT_NE(Overlay(), nullptr);
    for (const Text* t : Overlay()->GetComponentsInChildren<Text>())
      EXPECT_EQ(t->text().find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
                std::string::npos)
          << t->text();
  };
  ads->primary().Start(kMediaId);
  ads->primary().Show();
  runtime->Step();
  expectJapanese();
  runtime->StepSeconds(15);
  expectJapanese();
  // The primary video has to be closed before the fallback can take the screen.
  Tap("Close");
  runtime->Step();
  ads->fallback().Show(SimulatedFallbackNetwork::kPlacement, [](ShowResult) {});
  runtime->Step();
  expectJapanese();
}

TEST_F(SimulatedAdsTest, AnOverlayTakenAwayStillReportsOnce) {
  ads->primary().Start(kMediaId);
  ads->primary().Show();
  runtime->StepSeconds(2);
  // The overlay is removed without a button press. The showing still has to end, as skipped, or a
  // game waiting for the result would wait forever.
  Object::Destroy(Overlay());
  runtime->StepFrames(3);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_TRUE(finished[0].skipped);
}

}  // namespace
}  // namespace pa
