/*
 * Builds the item menu's elements and hands them to its ItemMenu component. BuildItemMenu makes
 * the stretched root with the open tweens and the component first, because the builders after it
 * store the buttons, labels and icons they make in that component's fields. BuildSlots fills the
 * row of slots, BuildStatus and BuildPandora make two cards of equal place and size, and
 * BuildSaveNotice adds a strip below them. The dialog is built elsewhere and only passed on.
 */
#include "content/menus/item_menu_layout.h"

#include <string>

#include "content/art/art_catalogue.h"
#include "content/menus/item_icon_warmer.h"
#include "content/menus/menu_tweens.h"
#include "content/ui/ui_kit.h"
#include "game/menus/item_menu.h"
#include "game/records/player_data.h"
#include "platform/engine.h"

namespace pa::content::menus {
namespace {

constexpr float kSlotSize = 108;
// Measured centre to centre: 118 leaves 10 units between slots of 108, exactly what the rims of
// 118 fill, so neighbouring rims touch.
constexpr float kSlotStep = 118;
constexpr float kSlotRowY = 520;
constexpr Color kWarn{1.0f, 0.45f, 0.38f, 1};  // reads on the dark strip
constexpr Color kSlotRim{0.55f, 0.58f, 0.68f, 1};

// A number with its caption above it.
Text* Stat(Transform* card, const std::string& name, const char* caption, Vector2 at) {
  // The caption's centre is 36 units above `at` and the value's 12 below, so one point places the
  // pair.
  ui::MakeLabel(name + "Label", card, caption, 30, {at.x, at.y + 36}, {140, 44}, ui::kMuted);
  Text* value = ui::MakeLabel(name, card, "0", 50, {at.x, at.y - 12}, {140, 64}, ui::kInk);
  value->SetBold(true);
  return value;
}

void BuildSlots(Transform* root, ItemMenu* menu) {
  ui::MakeLabel("SlotsCaption", root, "所持アイテム", 34, {0, kSlotRowY + 100}, {820, 50},
                ui::kGold);
  for (int i = 0; i < PlayerData::ITEM_SLOTS; ++i) {
    // Subtracting 3 centres a row of seven: slot 0 lies at x = -354, slot 3 at 0 and slot 6 at
    // 354. Another ITEM_SLOTS needs another offset.
    const float x = (static_cast<float>(i) - 3) * kSlotStep;
    // A rim behind each slot, so a dark (unselected) slot still stands out from the sky.
    ui::MakeSprite("SlotRim" + std::to_string(i), root, art::paths::kPanel, {x, kSlotRowY},
                   {kSlotSize + 10, kSlotSize + 10}, kSlotRim)
        ->SetRaycastTarget(false);
    Image* slot = ui::MakeSprite("Slot" + std::to_string(i), root, art::paths::kPanel,
                                 {x, kSlotRowY}, {kSlotSize, kSlotSize});
    Image* icon =
        ui::MakePicture("Icon", slot->transform(), art::IconPath("empty"), {0, 0}, {86, 86});
    // Both lists grow together, so the same index gives a slot's button and its icon.
    menu->itemButtons.emplace_back(slot);
    menu->slotIcons.emplace_back(icon);
  }
  // The equipped item always sits in the first slot.
  ui::MakeLabel("EquippedMark", root, "装備中", 26, {-3 * kSlotStep, kSlotRowY - 76}, {140, 40},
                ui::kGold);
}

GameObject* BuildStatus(Transform* root, ItemMenu* menu) {
  Image* card = ui::MakeSprite("Status", root, art::paths::kPanel, {0, 40}, {820, 800});
  card->SetRaycastTarget(false);
  Transform* c = card->transform();
  ui::MakeSprite("IconFrame", c, art::paths::kPanelDark, {-240, 220}, {250, 250})
      ->SetRaycastTarget(false);
  menu->itemIcon = ui::MakePicture("Icon", c, art::IconPath("empty"), {-240, 220}, {210, 210});
  menu->itemName =
      ui::MakeLabel("Name", c, "", 46, {140, 290}, {480, 70}, ui::kInk, TextAnchor::MiddleLeft);
  menu->itemName->SetBold(true);
  menu->itemLevel = Stat(c, "Level", "Lv.", {0, 170});
  menu->itemATK = Stat(c, "ATK", "攻撃", {150, 170});
  menu->itemDEF = Stat(c, "DEF", "防御", {300, 170});

  // The hint covers the same 740 by 110 area as the equip and remove buttons together (x from -370
  // to 370), so hint and buttons have to be shown in turn.
  menu->equippedHint = ui::MakeLabel("EquippedHint", c,
                                     "装備中のアイテムです\n他のスロットを選ぶと装備を変えられます",
                                     32, {0, 0}, {740, 110}, ui::kMuted)
                           ->gameObject();
  menu->equipButton = ui::MakeButton("EquipButton", c, art::paths::kButtonBlue, "装備する", 42,
                                     {-195, 0}, {350, 110});
  menu->removeButton = ui::MakeButton("RemoveButton", c, art::paths::kButtonGrey, "捨てる", 42,
                                      {195, 0}, {350, 110});
  // The evolution fields hold the game object rather than the image, so a button and its caption
  // can be switched on and off as one.
  menu->evol1 =
      ui::MakeButton("Evol1", c, art::paths::kButtonGreen, "第一進化", 42, {-195, -140}, {350, 110})
          ->gameObject();
  menu->evol2 =
      ui::MakeButton("Evol2", c, art::paths::kButtonGreen, "第二進化", 42, {195, -140}, {350, 110})
          ->gameObject();
  menu->genkaiButton = ui::MakeButton("GenkaiButton", c, art::paths::kButtonRed, "限界突破", 46,
                                      {0, -290}, {740, 120});
  return card->gameObject();
}

GameObject* BuildPandora(Transform* root, ItemMenu* menu) {
  // Same position and size as the status card, so one can take the other's place without moving
  // anything; only one of them should show at a time.
  Image* card = ui::MakeSprite("Pandora", root, art::paths::kPanel, {0, 40}, {820, 800});
  card->SetRaycastTarget(false);
  Transform* c = card->transform();
  ui::MakeLabel("Title", c, "空きスロット", 50, {0, 284}, {760, 80}, ui::kInk)->SetBold(true);
  ui::MakePicture("Chest", c, art::paths::kChest, {0, 90}, {300, 300});
  ui::MakeLabel("Hint", c, "動画を見るとパンドラボックスから\nアイテムがひとつ手に入ります", 34,
                {0, -130}, {760, 120}, ui::kMuted);
  menu->pandoraButton = ui::MakeButton("PandoraButton", c, art::paths::kButtonYellow,
                                       "パンドラボックスを開ける", 40, {0, -258}, {620, 112});
  return card->gameObject();
}

void BuildSaveNotice(Transform* root, ItemMenu* menu) {
  // Spans y from -525 to -415, clear of the cards, whose lower edge is at 40 - 400 = -360.
  Image* strip = ui::MakeSprite("SaveNotice", root, art::paths::kPanelDark, {0, -470}, {820, 110});
  Transform* s = strip->transform();
  ui::MakeLabel("Message", s, "セーブできませんでした", 36, {-120, 0}, {520, 80}, kWarn,
                TextAnchor::MiddleLeft)
      ->SetBold(true);
  menu->retryButton = ui::MakeButton("RetryButton", s, art::paths::kButtonYellow, "再試行", 36,
                                     {285, 0}, {220, 86});
  menu->saveNotice = strip->gameObject();
}

}  // namespace

ItemMenu* BuildItemMenu(Transform* parent, Dialog* dialog) {
  GameObject* root = ui::MakeStretched("ItemMenu", parent);
  TweenAnimation* tween = AddOpenTweens(root);
  auto* menu = root->AddComponent<ItemMenu>();
  Transform* r = root->transform();
  BuildSlots(r, menu);
  menu->menuStatus = BuildStatus(r, menu);
  menu->menuPandora = BuildPandora(r, menu);
  BuildSaveNotice(r, menu);
  menu->dialog = dialog;
  menu->tweenOpen = tween;
  // On the menus' area, which stays active while the item menu is hidden.
  parent->gameObject()->AddComponent<ItemIconWarmer>();
  return menu;
}

}  // namespace pa::content::menus
