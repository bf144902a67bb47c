/*
 * Steps a loading cover through simulated time and checks what can be seen before, at and after
 * the moment it is full. Covering is gradual: the text, the tap blocker and the caller's action
 * wait for the fade to finish. Uncovering drops the text and the blocker at once while the fade
 * clears on its own. An error message takes over the same text until a tap runs its retry.
 */
#include "game/app/load_manager.h"

#include <string>
#include <vector>

#include "app/app_fixture.h"

namespace {

class LoadManagerTest : public OverlayTest {};

TEST_F(LoadManagerTest, StartsHiddenAndCoversBeforeTheActionRuns) {
  EXPECT_FALSE(TextShown());
  EXPECT_FALSE(blocker->activeSelf());
  int acted = 0;
  float coverageWhenActed = -1;
  load->SetLoading(true, [&] {
    ++acted;
    coverageWhenActed = load->fade->Coverage();
  });
  // The two steps bracket the end of the fade: nothing has happened at 0.9 s, everything has at
  // 1.1 s.
  runtime.StepSeconds(0.9);
  EXPECT_EQ(acted, 0);
  EXPECT_FALSE(TextShown());
  EXPECT_FALSE(blocker->activeSelf());
  runtime.StepSeconds(0.2);
  EXPECT_EQ(acted, 1);
  EXPECT_FLOAT_EQ(coverageWhenActed, 1);
  EXPECT_TRUE(TextShown());
  EXPECT_TRUE(blocker->activeSelf());
}

TEST_F(LoadManagerTest, LoadingTextCyclesFirstShowingTwoDots) {
  load->SetLoading(true);
  // What the player can see, each time it changes, over a little more than two cycles.
  std::vector<std::string> seen;
  std::string hiddenText;
  for (int frame = 0; frame < 30 * 7; ++frame) {
    runtime.Step();
    if (!TextShown()) {
      // Keeps the last text written while hidden. "Loading." is used up before the text appears,
      // so the visible list begins with two dots.
      hiddenText = text->text();
      continue;
    }
    if (seen.empty() || seen.back() != text->text()) seen.push_back(text->text());
  }
  EXPECT_EQ(hiddenText, "Loading.");
  const std::vector<std::string> expected = {"Loading..", "Loading...", "Loading.",
                                             "Loading..", "Loading...", "Loading."};
  // Ends the test before begin() + 6 could run past a shorter list.
  ASSERT_GE(seen.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 6), expected);
  EXPECT_GE(load->time, 0);
  // The clock may pass 3 s by one frame before it wraps.
  EXPECT_LE(load->time, 3.0f + 1.0f / 30);
}

TEST_F(LoadManagerTest, UncoveringHidesAtOnceAndCallsOnlyWhatItIsGiven) {
  int covered = 0;
  load->SetLoading(true, [&] { ++covered; });
  runtime.StepSeconds(1.5);
  ASSERT_EQ(covered, 1);
  load->SetLoading(false);
  EXPECT_FALSE(load->loading);
  EXPECT_FALSE(TextShown());
  EXPECT_FALSE(blocker->activeSelf());
  runtime.StepSeconds(1.2);
  EXPECT_FLOAT_EQ(load->fade->Coverage(), 0);
  EXPECT_EQ(covered, 1);

  int uncovered = 0;
  load->SetLoading(false, [&] { ++uncovered; });
  runtime.StepSeconds(1.2);
  EXPECT_EQ(uncovered, 1);
}

TEST_F(LoadManagerTest, AnErrorOnTheCoverWaitsForATapThenRetries) {
  load->SetLoading(true);
  runtime.StepSeconds(1.5);
  int retries = 0;
  load->ShowError("通信に失敗しました", [&] { ++retries; });
  // Longer than the 3 s text cycle, so a cycle still running would have replaced the message by
  // now.
  runtime.StepSeconds(4);
  EXPECT_EQ(text->text(), "通信に失敗しました") << "the loading cycle must not overwrite it";
  runtime.input().PointerDown(1, {100, 100});
  runtime.input().PointerUp(1, {100, 100});
  runtime.StepFrames(2);
  EXPECT_EQ(retries, 1);
  EXPECT_FALSE(load->ShowingError());
  runtime.input().PointerDown(1, {100, 100});
  runtime.input().PointerUp(1, {100, 100});
  runtime.StepFrames(2);
  EXPECT_EQ(retries, 1) << "a tap without an error retries nothing";
}

}  // namespace
