// The platform's text input follows the focused entry: a phone's keyboard comes up where the
// entry is when it takes the focus, moves with it, and goes when the focus goes.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "platform/engine.h"

namespace pa {
namespace {

// The headless presenter, noting what the runtime tells it of the text input.
class NotingPresenter final : public ForwardingPresenter {
 public:
  explicit NotingPresenter(std::vector<std::string>* notes)
      : ForwardingPresenter(MakeHeadlessPresenter({900, 1600})), notes_(notes) {}
  void ShowTextInput(Rect r) override {
    std::ostringstream s;
    s << "show " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    notes_->push_back(s.str());
  }
  void HideTextInput() override { notes_->push_back("hide"); }

 private:
  std::vector<std::string>* notes_;
};

class TextInputTest : public ::testing::Test {
 protected:
  std::vector<std::string> notes;
  Runtime runtime{{}, std::make_unique<NotingPresenter>(&notes)};
  InputField* field = nullptr;
  RectTransform* place = nullptr;

  void SetUp() override {
    GameObject* canvas = GameObject::CreateUI("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* entry = GameObject::CreateUI("entry", canvas->transform());
    place = static_cast<RectTransform*>(entry->transform());
    // 400 x 100 design units centred 200 above the middle of the 900 x 1600 screen.
    place->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 200}, {400, 100});
    entry->AddComponent<Image>();
    field = entry->AddComponent<InputField>();
  }
  std::vector<std::string> Frame() {
    runtime.Step();
    auto out = notes;
    notes.clear();
    return out;
  }
};

TEST_F(TextInputTest, ShownWhereTheFocusedEntryIsMovedWithItAndHiddenWhenTheEditEnds) {
  EXPECT_TRUE(Frame().empty()) << "no entry has the focus";
  // A tap on the entry focuses it.
  runtime.input().PointerDown(0, {450, 1000});
  runtime.input().PointerUp(0, {450, 1000});
  EXPECT_EQ(Frame(), std::vector<std::string>{"show 250,950 400x100"});
  EXPECT_TRUE(Frame().empty()) << "told once, not every frame";
  place->SetAnchoredPosition({0, -300});
  EXPECT_EQ(Frame(), std::vector<std::string>{"show 250,450 400x100"});
  runtime.input().TextSubmit();
  EXPECT_EQ(Frame(), std::vector<std::string>{"hide"});
  EXPECT_TRUE(Frame().empty());
}

// However the entry loses the focus, the keyboard goes: last of all, by the entry's end.
TEST_F(TextInputTest, HiddenWhenTheFocusedEntryGoesAway) {
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"deactivated", [&] { field->gameObject()->SetActive(false); }},
      {"focus dropped", [&] { field->DeactivateInputField(); }},
      {"destroyed", [&] { Object::Destroy(field->gameObject()); }},
  };
  for (const auto& [name, away] : ways) {
    SCOPED_TRACE(name);
    field->gameObject()->SetActive(true);
    field->ActivateInputField();
    EXPECT_EQ(Frame(), std::vector<std::string>{"show 250,950 400x100"});
    away();
    EXPECT_EQ(Frame(), std::vector<std::string>{"hide"});
  }
}

}  // namespace
}  // namespace pa
