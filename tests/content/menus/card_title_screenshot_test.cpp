// The headings of the menus' cream cards, as the player sees them on a small phone (450 x 800):
// each stands inside the card's gold inner line, which never runs through its letters.

#include <filesystem>
#include <string>

#include "menu_scene_fixture.h"

namespace pa::content::menus {
namespace {

using namespace menu_testing;

constexpr Vector2Int kPhone{450, 800};

// The gold of the cards' inner line (content/art/ui_art.cpp), give or take its anti-aliasing.
bool IsCardLine(const Color& c) {
  auto near = [](float v, int want) { return std::abs(v * 255 - static_cast<float>(want)) < 14; };
  return near(c.r, 0xe2) && near(c.g, 0xc9) && near(c.b, 0x9c);
}

class CardTitleScreenshot : public ::testing::Test, public MenuScene {
 protected:
  void SetUp() override { Start(kPhone); }
};

TEST_F(CardTitleScreenshot, NoCardsInnerLineRunsThroughItsHeading) {
  struct Case {
    const char* tab;
    const char* then;  // a further tap on the open menu, or null
    const char* heading;
  };
  const Case cases[] = {
      {"Canvas/MainMenu/Tabs/Tab1/Button", "Canvas/MainMenu/Menus/ItemMenu/Slot5", "空きスロット"},
      {"Canvas/MainMenu/Tabs/Tab2/Button", nullptr, "レベルランキング TOP10"},
      {"Canvas/MainMenu/Tabs/Tab3/Button", nullptr, "イベントボス"},
      {"Canvas/MainMenu/Tabs/Tab4/Button", nullptr, "ゾンビサバイバル"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    Tap(c.tab);
    runtime->StepSeconds(0.6);
    if (c.then) Tap(c.then);
    runtime->StepSeconds(0.6);
    const std::string path =
        (std::filesystem::path(::testing::TempDir()) / "card_title_450.png").string();
    std::string error;
    ASSERT_TRUE(runtime->presenter().Screenshot(path, error)) << error;
    runtime->Step();
    Picture picture;
    ASSERT_TRUE(ReadPng(path, picture));
    DrawList list;
    BuildDrawList(list);
    const UiView* view = FindText(list, c.heading);
    ASSERT_NE(view, nullptr);
    // Over the rows of the letters, the card's upright sides cross the heading's box a few
    // pixels a row; its top line would fill most of a row.
    const Rect box = view->screenRect;
    const float middle = (box.yMin() + box.yMax()) / 2, half = view->fontPixels * 0.6f;
    int widest = 0;
    for (float y = middle - half; y < middle + half; y += 1) {
      int line = 0;
      for (float x = box.xMin(); x < box.xMax(); x += 1)
        line += IsCardLine(picture.At(x, y));
      widest = std::max(widest, line);
    }
    EXPECT_LT(widest, box.width / 4) << "the card's line runs through the heading";
  }
}

// The card's bottom line runs whole under the Pandora button and its side lines beside it: the
// button stands inside them, not over them.
TEST_F(CardTitleScreenshot, ThePandoraButtonStandsInsideTheItemCardsLine) {
  Tap("Canvas/MainMenu/Tabs/Tab1/Button");
  runtime->StepSeconds(0.6);
  Tap("Canvas/MainMenu/Menus/ItemMenu/Slot5");
  runtime->StepSeconds(0.6);
  const std::string path =
      (std::filesystem::path(::testing::TempDir()) / "pandora_button_450.png").string();
  std::string error;
  ASSERT_TRUE(runtime->presenter().Screenshot(path, error)) << error;
  runtime->Step();
  Picture picture;
  ASSERT_TRUE(ReadPng(path, picture));
  const Rect button = ScreenRectOf("Canvas/MainMenu/Menus/ItemMenu/Pandora/PandoraButton");
  const Rect card = ScreenRectOf("Canvas/MainMenu/Menus/ItemMenu/Pandora");
  int widest = 0;
  for (float y = card.yMin(); y < button.yMin(); y += 1) {
    int line = 0;
    for (float x = button.xMin(); x < button.xMax(); x += 1)
      line += IsCardLine(picture.At(x, y));
    widest = std::max(widest, line);
  }
  EXPECT_GT(widest, button.width * 3 / 4) << "the button covers the card's bottom line";
  // Beside the button's middle row, each of the card's upright lines shows, outside it.
  const float middle = (button.yMin() + button.yMax()) / 2;
  auto lineBetween = [&](float from, float to) {
    for (float x = from; x < to; x += 1)
      if (IsCardLine(picture.At(x, middle))) return true;
    return false;
  };
  EXPECT_TRUE(lineBetween(card.xMin(), button.xMin())) << "the button covers the left line";
  EXPECT_TRUE(lineBetween(button.xMax(), card.xMax())) << "the button covers the right line";
}

}  // namespace
}  // namespace pa::content::menus
