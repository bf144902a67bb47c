/*
 * Builds the ranking screen as one card with a caption, three column heads and a stack of rows.
 * Each row holds a hidden text line, which is what the menu gets in its list, and a RankColumns
 * component that is handed that line together with the three visible texts. The builder creates no
 * ranking data: the texts start empty and are filled through these pointers later.
 */
#include "content/menus/rank_menu_layout.h"

#include <string>

#include "content/art/art_catalogue.h"
#include "content/menus/menu_tweens.h"
#include "content/menus/rank_columns.h"
#include "content/ui/ui_kit.h"
#include "game/menus/rank_menu.h"
#include "platform/engine.h"

namespace pa::content::menus {
namespace {

// The distance between row centres; the row art is 8 units shorter, so 80 high, which leaves a gap
// between neighbours.
constexpr float kRowHeight = 88;
constexpr float kFirstRowY = 335;
// Gold, silver and bronze for the first three ranks.
constexpr Color kMedal[] = {
    {0.85f, 0.62f, 0.05f, 1}, {0.50f, 0.52f, 0.58f, 1}, {0.70f, 0.40f, 0.20f, 1}};

// Column boxes, shared by the heads and the rows: rank and level right-aligned, name left.
constexpr float kRankX = -280, kRankWidth = 100;
// Spans -200 to -40, while the name box starts at 162 - 182.5 = -20.5, so right-aligned levels and
// left-aligned names never touch.
constexpr float kLevelX = -120, kLevelWidth = 160;
constexpr float kNameX = 162, kNameWidth = 365;

Text* Column(const std::string& name, Transform* row, float x, float width, int size,
             TextAnchor align, Color color) {
  return ui::MakeLabel(name, row, "", size, {x, 0}, {width, 70}, color, align);
}

}  // namespace

RankMenu* BuildRankMenu(Transform* parent) {
  GameObject* root = ui::MakeStretched("RankMenu", parent);
  TweenAnimation* tween = AddOpenTweens(root);
  auto* menu = root->AddComponent<RankMenu>();
  menu->tweenOpen = tween;

  Image* card =
      ui::MakeSprite("Board", root->transform(), art::paths::kPanel, {0, 20}, {820, 1100});
  card->SetRaycastTarget(false);
  Transform* c = card->transform();
  ui::MakeLabel("Caption", c, "レベルランキング TOP10", 44, {0, 446}, {700, 70}, ui::kInk)
      ->SetBold(true);
  ui::MakeLabel("RankHead", c, "順位", 28, {kRankX, 392}, {kRankWidth, 40}, ui::kMuted,
                TextAnchor::MiddleRight);
  ui::MakeLabel("LevelHead", c, "レベル", 28, {kLevelX, 392}, {kLevelWidth, 40}, ui::kMuted,
                TextAnchor::MiddleRight);
  ui::MakeLabel("NameHead", c, "名前", 28, {kNameX, 392}, {kNameWidth, 40}, ui::kMuted,
                TextAnchor::MiddleLeft);

  for (int i = 0; i < RankMenu::RANK_MAX; ++i) {
    // Rows go downwards: row 0 is at 335, row 1 at 335 - 88 = 247, row 2 at 159.
    const float y = kFirstRowY - kRowHeight * static_cast<float>(i);
    // Odd rows get a fully transparent colour but still exist, because the row object carries the
    // texts and the component.
    Image* row = ui::MakeSprite("Row" + std::to_string(i), c, art::paths::kWhite, {0, y},
                                {640, kRowHeight - 8},
                                i % 2 == 0 ? Color{0.92f, 0.89f, 0.82f, 1} : Color{0, 0, 0, 0});
    row->SetRaycastTarget(false);
    Transform* r = row->transform();
    // The board writes the whole line here; RankColumns shows it in columns.
    Text* line =
        ui::MakeLabel("Line", r, "", 40, {0, 0}, {700, 70}, ui::kClear, TextAnchor::MiddleLeft);
    auto* columns = row->gameObject()->AddComponent<RankColumns>();
    columns->line = line;
    // kMedal has three entries, so the i < 3 test also keeps the index in range.
    const Color rankColor = i < 3 ? kMedal[i] : ui::kInk;
    columns->rank = Column("Rank", r, kRankX, kRankWidth, 42, TextAnchor::MiddleRight, rankColor);
    columns->rank->SetBold(i < 3);
    columns->level =
        Column("Level", r, kLevelX, kLevelWidth, 38, TextAnchor::MiddleRight, ui::kInk);
    columns->name = Column("Name", r, kNameX, kNameWidth, 36, TextAnchor::MiddleLeft, ui::kInk);
    // Appended in row order, so index i in the list is the row built at step i.
    menu->textList.emplace_back(line);
  }
  return menu;
}

}  // namespace pa::content::menus
