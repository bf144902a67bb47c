// The item menu and the ranking board as the player sees them on a small phone (450 x 800):
// the seven slots and every text and button of a held item on the screen, apart and big enough
// to read and to tap; the ranking's ten rows in aligned columns.

#include <filesystem>
#include <string>
#include <vector>

#include "game/menus/item_menu.h"
#include "menu_scene_fixture.h"

namespace pa::content::menus {
namespace {

using namespace menu_testing;

constexpr const char* kItem = "Canvas/MainMenu/Menus/ItemMenu";
constexpr const char* kBoard = "Canvas/MainMenu/Menus/RankMenu/Board";
constexpr Vector2Int kPhone{450, 800};
// About 11 pixels is the smallest text that still reads on a phone, 44 the smallest tap.
constexpr float kMinTextPixels = 11;
constexpr float kMinTap = 44;

bool Overlap(const Rect& a, const Rect& b) {
  return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}
bool OnScreen(const Rect& r) {
  return r.xMin() >= 0 && r.yMin() >= 0 && r.xMax() <= kPhone.x && r.yMax() <= kPhone.y;
}

class ItemRankScreenshot : public ::testing::Test, public MenuScene {
 protected:
  void SetUp() override {
    Start(kPhone);
    // Slot 3 holds a second sword, pushed past its limit twice, that may take both evolutions.
    evolving = weapon;
    evolving.evol = {{100, 2}, {200, 2}};
    ItemData& slot = AppManager::Instance()->PlayerData->itemList[3];
    slot.master = &evolving;
    slot.exp = 250;
    slot.option0 = 2;
  }
  ItemMasterData evolving;
  void Shoot(const std::string& name) {
    const std::string path = (std::filesystem::path(::testing::TempDir()) / name).string();
    std::string error;
    ASSERT_TRUE(runtime->presenter().Screenshot(path, error)) << error;
    runtime->Step();
  }
  // Every text drawn for these strings: on the screen, readable, apart from each other.
  void ExpectApartAndReadable(const std::vector<std::string>& texts) {
    DrawList list;
    BuildDrawList(list);
    std::vector<Rect> seen;
    for (const std::string& text : texts) {
      const UiView* view = FindText(list, text);
      ASSERT_NE(view, nullptr) << "\"" << text << "\" is not drawn";
      EXPECT_TRUE(OnScreen(view->screenRect)) << text;
      EXPECT_GE(view->fontPixels, kMinTextPixels) << text;
      for (const Rect& other : seen)
        EXPECT_FALSE(Overlap(view->screenRect, other)) << text;
      seen.push_back(view->screenRect);
    }
  }
};

TEST_F(ItemRankScreenshot, SevenSlotsAndAHeldItemsTextsAndButtonsFitApart) {
  Tap("Canvas/MainMenu/Tabs/Tab1/Button");
  runtime->StepSeconds(0.5);
  std::vector<Rect> slots;
  for (int i = 0; i < 7; ++i) {
    const Rect r = ScreenRectOf((std::string(kItem) + "/Slot" + std::to_string(i)).c_str());
    EXPECT_TRUE(OnScreen(r)) << "slot " << i;
    EXPECT_GE(std::min(r.width, r.height), kMinTap) << "slot " << i;
    for (const Rect& other : slots)
      EXPECT_FALSE(Overlap(r, other)) << "slot " << i;
    slots.push_back(r);
  }
  Tap(std::string(kItem) + "/Slot3");
  runtime->StepSeconds(0.5);
  ExpectApartAndReadable({"Iron Sword+2", "Lv.", "攻撃", "防御", "装備する", "捨てる", "第一進化",
                          "第二進化", "限界突破", "所持アイテム", "装備中", "アイテム"});
  std::vector<Rect> buttons;
  for (const char* name : {"EquipButton", "RemoveButton", "Evol1", "Evol2", "GenkaiButton"}) {
    const Rect r = ScreenRectOf((std::string(kItem) + "/Status/" + name).c_str());
    EXPECT_GE(r.height, kMinTap) << name;
    for (const Rect& other : buttons)
      EXPECT_FALSE(Overlap(r, other)) << name;
    buttons.push_back(r);
  }
  Shoot("item_menu_450.png");

  // A free slot: only the Pandora panel, its button on the screen.
  Tap(std::string(kItem) + "/Slot5");
  runtime->StepSeconds(0.5);
  ExpectApartAndReadable({"空きスロット", "パンドラボックスを開ける"});
  DrawList list;
  BuildDrawList(list);
  EXPECT_EQ(FindText(list, "装備する"), nullptr) << "no item button shows for a free slot";
  Shoot("item_menu_free_450.png");
}

TEST_F(ItemRankScreenshot, TheDiscardQuestionAndTheSaveNoticeSitApartOverTheMenu) {
  Tap("Canvas/MainMenu/Tabs/Tab1/Button");
  runtime->StepSeconds(0.5);
  Tap(std::string(kItem) + "/Slot3");
  Tap(std::string(kItem) + "/Status/RemoveButton");
  runtime->StepSeconds(0.2);
  ExpectApartAndReadable({"アイテムを捨てますか", "はい", "いいえ"});
  const Rect panel = ScreenRectOf("Canvas/Dialog/Panel");
  for (const char* part : {"Message", "Yes", "No"}) {
    const Rect r = ScreenRectOf((std::string("Canvas/Dialog/Panel/") + part).c_str());
    EXPECT_GE(r.xMin(), panel.xMin()) << part;
    EXPECT_LE(r.xMax(), panel.xMax()) << part;
  }
  Shoot("item_menu_dialog_450.png");

  // This player record has no backend object, so the discard cannot be saved: the notice and
  // its retry button show under the Pandora panel.
  Tap("Canvas/Dialog/Panel/Yes");
  runtime->StepSeconds(0.2);
  ExpectApartAndReadable({"セーブできませんでした", "再試行", "パンドラボックスを開ける"});
  Shoot("item_menu_unsaved_450.png");
}

TEST_F(ItemRankScreenshot, RankingRowsLineUpInColumns) {
  // Ten players, highest first as the backend returns them; names of every width.
  const char* names[] = {
      "たろう", "Hanako", "ドラゴンスレイヤー", "Ken", "みさき", "WWWWWWWWWW", "Sora", "Ren",
      "アオイ", "Mio"};
  const int levels[] = {1000, 85, 72, 64, 55, 41, 30, 22, 10, 5};
  for (int i = 0; i < 10; ++i) {
    auto player = CloudObject::Create("player");
    player->Set("playerName", names[i]);
    player->Set("level", levels[i]);
    cloud.Save(player, nullptr);
  }
  cloud.Pump();
  Tap("Canvas/MainMenu/Tabs/Tab2/Button");
  runtime->StepSeconds(0.5);
  Shoot("rank_menu_450.png");
  Picture picture;
  ASSERT_TRUE(ReadPng((std::filesystem::path(::testing::TempDir()) / "rank_menu_450.png").string(),
                      picture));
  // Where each row's ink starts and ends inside one column's box.
  auto inkEdges = [&](const std::string& path, float& left, float& right) {
    const Rect box = ScreenRectOf(path.c_str());
    left = box.xMax();
    right = box.xMin();
    for (float x = box.xMin(); x < box.xMax(); x += 1) {
      for (float y = box.yMin(); y < box.yMax(); y += 1) {
        const Color c = picture.At(x, y);
        if ((c.r + c.g + c.b) / 3 > 0.6f) continue;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  };
  float rankRight0 = 0, levelRight0 = 0, nameLeft0 = 0, unused = 0;
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const std::string row = std::string(kBoard) + "/Row" + std::to_string(i);
    EXPECT_EQ(GameObject::Find(row + "/Name")->GetComponent<Text>()->text(), names[i]);
    float rankRight = 0, levelLeft = 0, levelRight = 0, nameLeft = 0, nameRight = 0;
    inkEdges(row + "/Rank", unused, rankRight);
    inkEdges(row + "/Level", levelLeft, levelRight);
    inkEdges(row + "/Name", nameLeft, nameRight);
    ASSERT_GT(rankRight, 0);
    ASSERT_GT(nameRight, nameLeft) << "the name is drawn";
    if (i == 0) {
      rankRight0 = rankRight;
      levelRight0 = levelRight;
      nameLeft0 = nameLeft;
    }
    // A glyph's own side bearing moves its ink by a pixel or two.
    EXPECT_NEAR(rankRight, rankRight0, 3);
    EXPECT_NEAR(levelRight, levelRight0, 3);
    EXPECT_NEAR(nameLeft, nameLeft0, 3);
    EXPECT_LT(rankRight, levelLeft) << "rank and level apart";
    EXPECT_LT(levelRight, nameLeft) << "level and name apart";
  }
  EXPECT_LE(ScreenRectOf((std::string(kBoard) + "/Row2/Name").c_str()).xMax(),
            ScreenRectOf(kBoard).xMax());
  ExpectApartAndReadable({"1.", "Lv 1000", "たろう", "10.", "Lv 5", "Mio", "順位", "名前"});
}

}  // namespace
}  // namespace pa::content::menus
