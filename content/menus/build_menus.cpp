#include "content/menus/build_menus.h"

#include <iterator>
#include <string>
#include <vector>

#include "content/art/art_catalogue.h"
#include "content/art/character_art.h"
#include "content/menus/character_preview.h"
#include "content/menus/event_menu_layout.h"
#include "content/menus/item_menu_layout.h"
#include "content/menus/menu_tweens.h"
#include "content/menus/rank_menu_layout.h"
#include "content/menus/tab_highlight.h"
#include "content/menus/zonbi_menu_builder.h"
#include "content/ui/ui_kit.h"
#include "game/account/push_object.h"
#include "game/app/app_manager.h"
#include "game/app/setting_manager.h"
#include "game/menus/item_menu.h"
#include "game/menus/main_menu.h"
#include "game/menus/rank_menu.h"
#include "game/menus/top_menu.h"
#include "game/menus/zonbi_menu.h"
#include "game/ui/dialog.h"
#include "game/ui/touch_event_sender.h"
#include "platform/engine.h"

namespace pa::content::menus {
namespace {

constexpr Color kGaugeGreen{0.45f, 0.85f, 0.35f, 1};
constexpr Color kBuffAmber{0.60f, 0.24f, 0.02f, 1};

// Returns only the number's text, as the caller has to hand that one to TopMenu. Both texts are
// placed around `at`: for a y of -70 the caption lies at -36 and the number at -82.
Text* StatLine(Transform* card, const char* label, Vector2 at) {
  ui::MakeLabel(std::string(label) + "Label", card, label, 30, {at.x, at.y + 34}, {170, 44},
                ui::kMuted);
  return ui::MakeLabel(std::string(label) + "Value", card, "0", 46, {at.x, at.y - 12}, {170, 60},
                       ui::kInk);
}

// Creates the elements first and fills TopMenu's fields at the end. A new element that TopMenu
// should update needs both a place here and an assignment there.
TopMenu* BuildTopMenu(Transform* parent, Dialog* dialog) {
  GameObject* menu = ui::MakeStretched("TopMenu", parent);
  TweenAnimation* tween = AddOpenTweens(menu);
  Transform* root = menu->transform();

  // The character card: the figure on the left, name, level and experience on the right.
  Image* card = ui::MakeSprite("CharacterCard", root, art::paths::kPanel, {0, 330}, {820, 560});
  // Panels and gauge parts are only decoration, so they are taken out of the touch test and cannot
  // catch a touch meant for something else.
  card->SetRaycastTarget(false);
  Transform* c = card->transform();
  ui::MakeSprite("Shadow", c, art::paths::kShadow, {-210, -170}, {240, 60})
      ->SetRaycastTarget(false);
  GameObject* figure = ui::MakeGroup("Character", c, {-210, 20}, {320, 420});
  figure->AddComponent<CharacterPreview>();
  // 38 keeps the longest name (ten wide characters, or ten W) on one line, clear of "Lv."
  // and of the card's frame.
  Text* nameText = ui::MakeLabel("Name", c, "", 38, {150, 190}, {440, 80}, ui::kInk);
  nameText->SetBold(true);
  ui::MakeLabel("LevelLabel", c, "Lv.", 40, {80, 110}, {100, 60}, ui::kMuted);
  Text* levelText = ui::MakeLabel("Level", c, "1", 52, {200, 110}, {200, 70}, ui::kInk);
  levelText->SetBold(true);
  ui::MakeLabel("ExpLabel", c, "EXP", 30, {20, 40}, {100, 44}, ui::kMuted);
  Image* frame = ui::MakeSprite("GaugeFrame", c, art::paths::kGaugeFrame, {170, -6}, {420, 46});
  frame->SetRaycastTarget(false);
  // The fill is a child of its frame and 12 units smaller each way, which leaves a rim of 6 all
  // round.
  Image* gauge = ui::MakeSprite("Gauge", frame->transform(), art::paths::kGaugeFill, {0, 0},
                                {408, 34}, kGaugeGreen);
  // A filled image is cut off at the fill amount instead of being squeezed: 0.5 would show half of
  // the 408 units. It starts empty at 0.
  gauge->SetType(Image::Type::Filled);
  gauge->SetFillMethod(Image::FillMethod::Horizontal);
  gauge->SetFillAmount(0);
  gauge->SetRaycastTarget(false);
  Image* buffButton = ui::MakeButton("BuffButton", c, art::paths::kButtonYellow, "動画で経験値UP",
                                     36, {170, -140}, {440, 100});
  // Deep amber on the card's paper: a contrast of about 6 : 1, where gold was under 2.
  Text* itemBuff =
      ui::MakeLabel("ItemBuff", c, TopMenu::BUFF_TEXT, 36, {150, -140}, {420, 100}, kBuffAmber);
  itemBuff->SetBold(true);
  // This notice shares its place on the card with the buff button, so it starts hidden and the
  // button is what shows at first.
  itemBuff->gameObject()->SetActive(false);

  // The weapon card: icon, name and level, and the numbers it gives in battle.
  Image* weapon = ui::MakeSprite("WeaponCard", root, art::paths::kPanel, {0, -130}, {820, 330});
  weapon->SetRaycastTarget(false);
  Transform* w = weapon->transform();
  Image* icon = ui::MakePicture("Icon", w, art::IconPath("empty"), {-290, 0}, {200, 200});
  Text* equipName = ui::MakeLabel("EquipName", w, "", 44, {90, 100}, {560, 64}, ui::kInk);
  equipName->SetBold(true);
  ui::MakeLabel("ItemLevelLabel", w, "Lv.", 34, {-60, 40}, {100, 50}, ui::kMuted);
  Text* itemLevel = ui::MakeLabel("ItemLevel", w, "0", 40, {40, 40}, {140, 56}, ui::kInk);
  Text* attack = StatLine(w, "攻撃", {-40, -70});
  Text* def = StatLine(w, "防御", {130, -70});
  Text* hp = StatLine(w, "HP", {300, -70});

  Image* battle = ui::MakeButton("BattleButton", root, art::paths::kButtonRed, "バトル", 64,
                                 {0, -460}, {620, 150});

  auto* top = menu->AddComponent<TopMenu>();
  top->battleButton = battle;
  top->nameText = nameText;
  top->levelText = levelText;
  top->gauge = gauge;
  top->equipName = equipName;
  top->attackText = attack;
  top->defText = def;
  top->hpText = hp;
  top->itemLevelText = itemLevel;
  top->itemIcon = icon;
  top->tweenOpen = tween;
  top->expBuffButton = buffButton;
  top->dialog = dialog;
  top->itemBuff = itemBuff;
  return top;
}

}  // namespace

namespace {

// The closed box with its modal backdrop, panel and message; the caller adds the buttons.
Dialog* BuildBox(Transform* parent) {
  GameObject* root = ui::MakeStretched("Dialog", parent);
  // The dimmed backdrop takes every touch: the dialog is modal.
  Image* dim = ui::MakeSprite("Dim", root->transform(), art::paths::kWhite, {0, 0}, {0, 0},
                              {0, 0, 0, 0.55f});
  dim->rectTransform()->Stretch();
  Image* panel =
      ui::MakeSprite("Panel", root->transform(), art::paths::kPanel, {0, 40}, {780, 480});
  Text* message =
      ui::MakeLabel("Message", panel->transform(), "", 40, {0, 70}, {700, 240}, ui::kInk);
  // Closed before the dialog is added: its buttons are bound when it first opens, by which
  // time the caller has set them.
  root->SetActive(false);
  auto* dialog = root->AddComponent<Dialog>();
  dialog->message = message;
  return dialog;
}

}  // namespace

Dialog* BuildDialog(Transform* parent) {
  Dialog* dialog = BuildBox(parent);
  Transform* panel = dialog->transform()->Find("Panel");
  dialog->button1 =
      ui::MakeButton("Yes", panel, art::paths::kButtonBlue, "はい", 44, {-180, -140}, {300, 110});
  dialog->button2 =
      ui::MakeButton("No", panel, art::paths::kButtonGrey, "いいえ", 44, {180, -140}, {300, 110});
  return dialog;
}

Dialog* BuildNotice(Transform* parent, const char* caption) {
  Dialog* dialog = BuildBox(parent);
  dialog->button1 = ui::MakeButton("Ok", dialog->transform()->Find("Panel"),
                                   art::paths::kButtonBlue, caption, 44, {0, -140}, {480, 110});
  return dialog;
}

MainMenu* BuildMenus(GameObject& canvas, SettingManager& settingManager) {
  GameObject* root = ui::MakeStretched("MainMenu", canvas.transform());
  Transform* r = root->transform();
  GameObject* menusArea = ui::MakeStretched("Menus", r);

  // The dialog is built first so the top menu can hold it, but drawn last, over everything.
  Dialog* dialog = BuildDialog(canvas.transform());

  std::vector<Handle<GameObject>> menus;
  menus.emplace_back(BuildTopMenu(menusArea->transform(), dialog)->gameObject());
  menus.emplace_back(BuildItemMenu(menusArea->transform(), dialog)->gameObject());
  menus.emplace_back(BuildRankMenu(menusArea->transform())->gameObject());
  menus.emplace_back(BuildEventMenu(menusArea->transform()));
  menus.emplace_back(BuildZonbiMenu(menusArea->transform())->gameObject());

  // Header with the open menu's title, at the top edge of any screen shape.
  GameObject* header = GameObject::CreateUI("Header", r);
  ui::RectOf(header)->Place({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 130});
  auto* headerImage = header->AddComponent<Image>();
  headerImage->SetSprite(Resources::LoadSprite(art::paths::kPanelDark));
  headerImage->SetType(Image::Type::Sliced);
  Text* titleText = ui::MakeLabel("Title", header->transform(), kMenuTitles[0], 54, {0, 0},
                                  {800, 100}, ui::kGold);
  titleText->SetBold(true);
  // Tells the player's friends about the game in the system browser.
  Image* share = ui::MakeButton("ShareButton", header->transform(), art::paths::kButtonBlue,
                                "シェア", 30, {355, 0}, {160, 84});
  // Without a browser to take it, the dialog says so instead of the tap doing nothing.
  Lattice::Input::InputExtensions::OnTouchEvent(share)->clickEvent.Add(
      [dialog = Handle<Dialog>(dialog)](Lattice::Input::TouchEventArgs) {
        AppManager* app = AppManager::Instance();
        if (!app || app->Tweet()) return;
        if (Dialog* d = dialog.get()) d->Open(AppManager::NO_BROWSER_TEXT, [](bool) {});
      });

  // The tab row along the bottom edge.
  GameObject* bar = GameObject::CreateUI("Tabs", r);
  ui::RectOf(bar)->Place({0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 190});
  auto* barImage = bar->AddComponent<Image>();
  barImage->SetSprite(Resources::LoadSprite(art::paths::kPanelDark));
  barImage->SetType(Image::Type::Sliced);
  const std::string icons[] = {art::CharacterSheetPath(1), art::IconPath("sword_1_wood"),
                               art::paths::kChest, art::paths::kKey, art::paths::kZombie};
  std::vector<Handle<Image>> buttons;
  for (int i = 0; i < 5; ++i) {
    GameObject* slot = ui::MakeGroup("Tab" + std::to_string(i), bar->transform(),
                                     {-360.0f + 180.0f * static_cast<float>(i), 0}, {172, 170});
    Image* tab = ui::MakeSprite("Button", slot->transform(), art::paths::kTab, {0, 0}, {172, 170});
    Image* icon = ui::MakePicture("Icon", tab->transform(), icons[i], {0, 22}, {96, 96});
    // A picture that was not drawn would show as a plain square; the label says enough then.
    icon->gameObject()->SetActive(icon->sprite() != nullptr);
    ui::MakeLabel("Label", tab->transform(), kMenuTitles[i], 26, {0, -52}, {168, 40}, ui::kInk);
    buttons.emplace_back(tab);
  }

  auto* main = root->AddComponent<MainMenu>();
  main->menuButtons = buttons;
  main->menus = menus;
  main->title.assign(std::begin(kMenuTitles), std::end(kMenuTitles));
  main->titleText = titleText;
  root->AddComponent<TabHighlight>()->mainMenu = main;

  settingManager.mainMenu = main;
  // The push listener comes with the menu scene; the first one stays for the whole run.
  GameObject::Create("PushObject")->AddComponent<PushObject>();
  return main;
}

}  // namespace pa::content::menus
