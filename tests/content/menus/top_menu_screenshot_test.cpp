// The menu scene as the player sees it, drawn by the software renderer at a small and a large
// phone size: the top menu's texts are all there, on the screen, apart from each other and big
// enough to read, and the picture shows the Battle button and the half-full gauge.

#include <cmath>
#include <ostream>

#include "game/menus/top_menu.h"
#include "menu_scene_fixture.h"

namespace pa {
void PrintTo(const Vector2Int& size, std::ostream* os) {
  *os << size.x << "x" << size.y;
}
}  // namespace pa

namespace pa::content::menus {
namespace {

using namespace menu_testing;

class TopMenuScreenshot : public ::testing::TestWithParam<Vector2Int>, public MenuScene {
 protected:
  void SetUp() override { Start(GetParam()); }
};

bool Overlap(const Rect& a, const Rect& b) {
  return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

TEST_P(TopMenuScreenshot, MainTextsAreShownOnScreenApartAndReadable) {
  const Vector2Int screen = GetParam();
  DrawList list;
  BuildDrawList(list);
  PlayerData& player = *AppManager::Instance()->PlayerData;
  const std::vector<std::string> texts = {"ゆうしゃ",
                                          "10",
                                          player.EquipItem().ItemName(),
                                          std::to_string(player.BattleATK()),
                                          std::to_string(player.BattleVit()),
                                          std::to_string(player.MaxHP()),
                                          "バトル",
                                          "トップ"};
  std::vector<Rect> rects;
  for (const std::string& text : texts) {
    const UiView* view = FindText(list, text);
    ASSERT_NE(view, nullptr) << "\"" << text << "\" is not drawn";
    const Rect r = view->screenRect;
    EXPECT_GE(r.xMin(), 0) << text;
    EXPECT_GE(r.yMin(), 0) << text;
    EXPECT_LE(r.xMax(), screen.x) << text;
    EXPECT_LE(r.yMax(), screen.y) << text;
    // About 11 pixels is the smallest text that still reads on a phone.
    EXPECT_GE(view->fontPixels, 11.0f) << text;
    for (const Rect& other : rects)
      EXPECT_FALSE(Overlap(r, other)) << text;
    rects.push_back(r);
  }
}

TEST_P(TopMenuScreenshot, PictureShowsTheBattleButtonTheGaugeAndTheName) {
  const Vector2Int screen = GetParam();
  const std::string path = (std::filesystem::path(::testing::TempDir()) /
                            ("top_menu_" + std::to_string(screen.x) + ".png"))
                               .string();
  std::string error;
  ASSERT_TRUE(runtime->presenter().Screenshot(path, error)) << error;
  runtime->Step();
  Picture picture;
  ASSERT_TRUE(ReadPng(path, picture)) << path;
  ASSERT_EQ(picture.width, screen.x);
  ASSERT_EQ(picture.height, screen.y);

  const Rect battle = ScreenRectOf("Canvas/MainMenu/Menus/TopMenu/BattleButton");
  const Color body = picture.At(battle.xMin() + battle.width * 0.15f, battle.center().y);
  EXPECT_GT(body.r, body.g + 0.2f) << "the Battle button is red";

  const Rect gauge = ScreenRectOf("Canvas/MainMenu/Menus/TopMenu/CharacterCard/GaugeFrame/Gauge");
  const Color filled = picture.At(gauge.xMin() + gauge.width * 0.25f, gauge.center().y);
  const Color empty = picture.At(gauge.xMin() + gauge.width * 0.75f, gauge.center().y);
  EXPECT_GT(filled.g, filled.r + 0.15f) << "the filled half is green";
  EXPECT_FALSE(empty.g > empty.r + 0.15f) << "the other half is not";

  // The name is drawn in dark ink on the light card.
  const Rect name = ScreenRectOf("Canvas/MainMenu/Menus/TopMenu/CharacterCard/Name");
  int ink = 0;
  for (float x = name.xMin(); x < name.xMax(); x += 1)
    for (float y = name.yMin(); y < name.yMax(); y += 1)
      if (picture.At(x, y).r < 0.4f) ++ink;
  EXPECT_GT(ink, 20);
}

using pa::testing::Luminance;

TEST_P(TopMenuScreenshot, TheLongestNamesStayOnOneLineAndTheBuffLabelReads) {
  const Vector2Int screen = GetParam();
  const float scale = static_cast<float>(screen.x) / 900.0f;
  GameObject* menu = GameObject::Find("Canvas/MainMenu/Menus/TopMenu");
  ASSERT_NE(menu, nullptr);
  TopMenu* top = menu->GetComponent<TopMenu>();
  ASSERT_NE(top, nullptr);
  AppManager::Instance()->SetExpBuffTime();
  const Rect card = ScreenRectOf("Canvas/MainMenu/Menus/TopMenu/CharacterCard");
  // The card's drawn frame runs about 40 design units inside its edge.
  const float inner = card.xMax() - 40 * scale;

  // Pictures of the card with no name and with each longest name: the name is the ink that
  // differs.
  auto shoot = [&](const char* name, Picture& picture) {
    AppManager::Instance()->PlayerData->playerName = name;
    top->Open();
    runtime->StepSeconds(1);
    const std::string path = (std::filesystem::path(::testing::TempDir()) /
                              ("top_menu_name_" + std::to_string(screen.x) + ".png"))
                                 .string();
    std::string error;
    ASSERT_TRUE(runtime->presenter().Screenshot(path, error)) << error;
    runtime->Step();
    ASSERT_TRUE(ReadPng(path, picture)) << path;
  };
  Picture blank;
  shoot("", blank);
  const Rect buffRect = ScreenRectOf("Canvas/MainMenu/Menus/TopMenu/CharacterCard/ItemBuff");

  for (const char* longest : {"あいうえおかきくけこ", "WWWWWWWWWW"}) {
    SCOPED_TRACE(longest);
    Picture picture;
    shoot(longest, picture);
    DrawList drawn;
    BuildDrawList(drawn);
    const UiView* shown = FindText(drawn, longest);
    ASSERT_NE(shown, nullptr);
    // One line: the name's ink is one glyph high (two lines would stand about twice that) and
    // ends inside the card's frame.
    float top = 0, bottom = static_cast<float>(screen.y), right = 0;
    for (float x = card.xMin(); x < card.xMax(); x += 1) {
      for (float y = card.yMin(); y < card.yMax(); y += 1) {
        const bool ink = picture.At(x, y).r < 0.4f && blank.At(x, y).r >= 0.4f;
        if (!ink) continue;
        top = std::max(top, y);
        bottom = std::min(bottom, y);
        right = std::max(right, x);
      }
    }
    ASSERT_GT(top, bottom) << "the name is not drawn";
    EXPECT_LE(top - bottom, 1.4f * shown->fontPixels) << "the name wrapped";
    EXPECT_LT(right, inner) << "the name runs into the card's frame";
  }

  // The buff label: at least 4.5 : 1 against the card, and inside the frame.
  float darkest = 1, lightest = 0, rightmostInk = 0;
  for (float x = buffRect.xMin(); x < buffRect.xMax(); x += 1) {
    for (float y = buffRect.yMin(); y < buffRect.yMax(); y += 1) {
      const float l = Luminance(blank.At(x, y));
      darkest = std::min(darkest, l);
      lightest = std::max(lightest, l);
      if (l < 0.3f) rightmostInk = std::max(rightmostInk, x);
    }
  }
  EXPECT_GE((lightest + 0.05f) / (darkest + 0.05f), 4.5f) << "the buff label is too faint";
  EXPECT_GT(rightmostInk, 0) << "the buff label is not drawn";
  EXPECT_LT(rightmostInk, inner) << "the buff label runs into the card's frame";
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, TopMenuScreenshot,
                         ::testing::Values(Vector2Int{450, 800}, Vector2Int{1080, 1920}),
                         [](const auto& info) {
                           return std::to_string(info.param.x) + "x" + std::to_string(info.param.y);
                         });

}  // namespace
}  // namespace pa::content::menus
