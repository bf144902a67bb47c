/*
 * Checks the yes/no dialog and the sliding list panel without going through screen input. Dialog
 * tests open it with a message and a handler, send presses to its buttons and watch the order of
 * answering and hiding. The handler stays stored after the dialog closes, and several tests depend
 * on that. ScrollList tests check how an entry is attached to the scaled content area, and how
 * closing during the opening slide restarts the panel's tween backwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "game/ui/dialog.h"
#include "game/ui/scroll_list.h"
#include "game/ui/touch_event_sender.h"
#include "game/ui/tween_position.h"
#include "platform/engine.h"

namespace {

using Lattice::Input::InputExtensions;

// A dialog as the menu scene holds it: closed until asked, a message and two buttons below.
class DialogTest : public ::testing::Test {
 protected:
  // The root is switched off before Dialog is added, so the message and buttons are assigned
  // before the first Open activates it.
  void SetUp() override {
    runtime = std::make_unique<pa::Runtime>();
    root = pa::GameObject::CreateUI("Dialog");
    auto* message =
        pa::GameObject::CreateUI("Message", root->transform())->AddComponent<pa::Text>();
    auto* yes = pa::GameObject::CreateUI("Yes", root->transform())->AddComponent<pa::Image>();
    auto* no = pa::GameObject::CreateUI("No", root->transform())->AddComponent<pa::Image>();
    root->SetActive(false);
    dialog = root->AddComponent<Dialog>();
    dialog->message = message;
    dialog->button1 = yes;
    dialog->button2 = no;
  }

  // Hands the press and release straight to the button's touch sender, with no raycast in between.
  // A click therefore reaches a button even while the dialog is hidden.
  void Click(const pa::Handle<pa::Image>& button) {
    pa::PointerEventData data(1, {10, 10}, {10, 10}, {0, 0});
    InputExtensions::OnTouchEvent(button.get())->OnPointerDown(data);
    InputExtensions::OnTouchEvent(button.get())->OnPointerUp(data);
  }
  std::string Message() const { return dialog->message->text(); }

  std::unique_ptr<pa::Runtime> runtime;
  pa::GameObject* root = nullptr;
  Dialog* dialog = nullptr;
};

TEST_F(DialogTest, EachButtonAnswersOnceAndTheHandlerRunsBeforeTheDialogHides) {
  struct Case {
    bool first;
    bool expected;
  };
  // The same dialog is opened twice. The count of one in the second pass shows that a new handler
  // replaces the old one and does not join it.
  for (Case c : {Case{true, true}, Case{false, false}}) {
    std::vector<bool> answers;
    bool openDuringHandler = false;
    dialog->Open("アイテムを捨てますか", [&](bool answer) {
      answers.push_back(answer);
      // Sampled inside the handler, since the dialog is hidden again by the time Click returns.
      openDuringHandler = root->activeSelf();
    });
    EXPECT_TRUE(root->activeSelf());
    EXPECT_EQ(Message(), "アイテムを捨てますか");
    Click(c.first ? dialog->button1 : dialog->button2);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], c.expected);
    EXPECT_TRUE(openDuringHandler);
    EXPECT_FALSE(root->activeSelf());
  }
}

TEST_F(DialogTest, AHandlerThatOpensAgainIsFollowedByTheHide) {
  int followUps = 0;
  // The inner Open runs while the first handler is still being called. It swaps the message and
  // the stored handler, but the hide that follows the outer handler still closes the dialog, so
  // "second" is set and not seen.
  dialog->Open("first", [&](bool) { dialog->Open("second", [&](bool) { ++followUps; }); });
  Click(dialog->button1);
  EXPECT_FALSE(root->activeSelf()) << "hiding comes after the handler";
  EXPECT_EQ(Message(), "second");
  EXPECT_EQ(followUps, 0);
  // act still holds the inner handler from the second Open. Passing it back and clicking raises
  // followUps from 0 to 1, although the dialog was closed in between.
  dialog->Open("third", dialog->act);
  Click(dialog->button2);
  EXPECT_EQ(followUps, 1) << "the stored handler stays after closing";
}

TEST_F(DialogTest, OpenWhileOpenReplacesMessageAndHandler) {
  int earlier = 0, later = 0;
  dialog->Open("one", [&](bool) { ++earlier; });
  dialog->Open("two", [&](bool) { ++later; });
  EXPECT_EQ(Message(), "two");
  Click(dialog->button1);
  EXPECT_EQ(earlier, 0);
  EXPECT_EQ(later, 1);
}

TEST_F(DialogTest, AReleaseAfterClosingAnswersNothing) {
  int answers = 0;
  dialog->Open("notice", [&](bool) { ++answers; });
  Click(dialog->button1);
  // This click arrives after the first has closed the dialog. Because the handler is still stored,
  // it is the closed state that has to keep it from running again.
  Click(dialog->button2);
  EXPECT_EQ(answers, 1);
}

class ScrollListTest : public ::testing::Test {
 protected:
  // The panel is moved and the content is offset and scaled by 2, so local and world placement
  // differ for whatever is put inside. The slide shares the panel with the TweenAnimation and
  // takes one second from x = 900 to x = 0.
  void SetUp() override {
    runtime = std::make_unique<pa::Runtime>();
    pa::GameObject* panel = pa::GameObject::CreateUI("List");
    static_cast<pa::RectTransform*>(panel->transform())->SetAnchoredPosition({300, 400});
    pa::GameObject* area = pa::GameObject::CreateUI("Content", panel->transform());
    area->transform()->SetLocalPosition({20, -30, 0});
    area->transform()->SetLocalScale({2, 2, 1});
    slide = panel->AddComponent<TweenPosition>();
    slide->target = panel;
    slide->animationTime = 1;
    slide->from = {900, 0, 0};
    slide->to = {0, 0, 0};
    list = panel->AddComponent<ScrollList>();
    list->content = area->transform();
    list->anime = panel->AddComponent<TweenAnimation>();
  }
  pa::Vector2 PanelAt() const {
    return static_cast<pa::RectTransform*>(list->transform())->anchoredPosition();
  }

  std::unique_ptr<pa::Runtime> runtime;
  ScrollList* list = nullptr;
  TweenPosition* slide = nullptr;
};

TEST_F(ScrollListTest, SetContentKeepsTheEntrysLocalPlacement) {
  pa::GameObject* entry = pa::GameObject::CreateUI("Entry");
  entry->transform()->SetPosition({500, 500, 0});
  entry->transform()->SetLocalPosition({5, 6, 0});
  // If attaching kept the world size instead, the content's scale of 2 would turn this 0.5 into
  // 0.25.
  entry->transform()->SetLocalScale({0.5f, 0.5f, 1});
  list->SetContent(entry);
  EXPECT_EQ(entry->transform()->parent(), list->content.get());
  EXPECT_EQ(entry->transform()->localPosition(), pa::Vector3(5, 6, 0));
  EXPECT_EQ(entry->transform()->localScale(), pa::Vector3(0.5f, 0.5f, 1));
}

TEST_F(ScrollListTest, CloseRightAfterOpenReversesFromTheStart) {
  list->Open();
  // Three frames at 30 a second are a tenth of the slide, so x is near 810 and the panel has
  // hardly moved in.
  runtime->StepFrames(3);
  EXPECT_GT(PanelAt().x, 700.0f);
  list->Close();
  EXPECT_EQ(list->anime->currentTime, 0) << "a new play restarts the clock";
  runtime->Step();
  // One frame backwards from the open end puts x near 30. Turning round at the current place would
  // leave it above 800.
  EXPECT_LT(PanelAt().x, 100.0f) << "backwards begins at the open end";
  // The way back takes 30 frames, and the rest are margin so that the panel stands exactly on its
  // start value.
  runtime->StepFrames(40);
  EXPECT_EQ(PanelAt(), pa::Vector2(900, 0));
}

}  // namespace
