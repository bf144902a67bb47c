// The menu scene as the player sees it, drawn by the software renderer at a small and a large
// phone size: the top menu's texts are all there, on the screen, apart from each other and big
// enough to read, and the picture shows the Battle button and the half-full gauge.

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/art/register_art.h"
#include "content/menus/build_menus.h"
#include "content/menus/menu_kit.h"
#include "engine/draw_list.h"
#include "engine/runtime.h"
#include "engine/sdl/sdl_presenter.h"
#include "game/app/ads_show.h"
#include "game/app/app_manager.h"
#include "game/app/load_manager.h"
#include "game/app/screen_fade.h"
#include "game/app/setting_manager.h"
#include "game/records/player_data.h"
#include "platform/ads.h"
#include "platform/prefs.h"
#include "services/ads/simulated_ads.h"

namespace pa::content::menus {
namespace {

class MemoryPrefs : public PreferenceStore {
 public:
  std::string GetString(std::string_view, std::string_view d) const override {
    return std::string(d);
  }
  bool HasKey(std::string_view) const override { return false; }
  PrefsStatus SetString(std::string_view, std::string_view) override { return PrefsStatus::Ok(); }
  PrefsStatus DeleteKey(std::string_view) override { return PrefsStatus::Ok(); }
  PrefsStatus DeleteAll() override { return PrefsStatus::Ok(); }
  PrefsStatus Save() override { return PrefsStatus::Ok(); }
};

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  // Screen coordinates: origin at the lower left, as the UI counts them.
  Color At(float x, float y) const {
    const int px = std::clamp(static_cast<int>(x), 0, width - 1);
    const int py = std::clamp(height - 1 - static_cast<int>(y), 0, height - 1);
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(py) * width + px) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
  }
};

bool ReadPng(const std::string& path, Picture& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
}

ItemMasterData IronSword() {
  ItemMasterData row;
  row.itemID = 2;
  row.itemName = "Iron Sword";
  row.str = 12;
  row.vit = 5;
  row.iconPath = "sword_2_iron";
  row.weaponPath = "sword_2_iron";
  row.maxExp = 1000;
  row.equipNo = 2;
  return row;
}

ItemMasterData weapon = IronSword();

void BuildShotScene() {
  GameObject* managerObject = GameObject::Create("AppManager");
  auto* app = managerObject->AddComponent<AppManager>();
  GameObject* overlay = MakeStretched("LoadCanvas", managerObject->transform());
  overlay->AddComponent<Canvas>()->SetSortingOrder(1000);
  auto* fade = overlay->AddComponent<ScreenFade>();
  fade->group = overlay->AddComponent<CanvasGroup>();
  fade->group->SetAlpha(0);
  auto* loader = overlay->AddComponent<LoadManager>();
  loader->fade = fade;
  app->LoadManager = loader;
  app->adsShow = managerObject->AddComponent<AdsShow>();
  app->PlayerData = std::make_shared<PlayerData>();
  app->PlayerData->playerName = "ゆうしゃ";
  app->PlayerData->level = 10;
  app->PlayerData->exp = 500;
  app->PlayerData->itemList[0].master = &weapon;
  app->PlayerData->itemList[0].exp = 340;
  app->bGetPlayerData = true;

  GameObject* canvas = MakeStretched("Canvas", nullptr);
  canvas->AddComponent<Canvas>();
  auto* setting = GameObject::Create("SettingManager")->AddComponent<SettingManager>();
  BuildMenus(*canvas, *setting);
}

class TopMenuScreenshot : public ::testing::TestWithParam<Vector2Int> {
 protected:
  void SetUp() override {
    SetPrefs(&prefs);
    AdSettings settings;
    settings.seed = 1;
    ads = std::make_unique<SimulatedAds>(settings);
    SetAds(&ads->primary(), &ads->fallback());
    RuntimeOptions options;
    options.headlessScreen = GetParam();
    runtime = std::make_unique<Runtime>(options);
    sdl::InstallHeadlessRenderer();
    art::ArtRequest request;
    request.icons = {"sword_2_iron", "sword_1_wood", "empty"};
    request.weapons = {"sword_2_iron"};
    request.equipNumbers = {1, 2};
    art::DrawAndRegisterArt(request);
    Scenes::Register("menu_shot", [](Scene) { BuildShotScene(); });
    ASSERT_TRUE(runtime->LoadFirstScene("menu_shot"));
    runtime->StepSeconds(2);
  }
  void TearDown() override {
    runtime.reset();
    SetAds(nullptr, nullptr);
    SetPrefs(nullptr);
  }

  const UiView* FindText(const DrawList& list, const std::string& text) const {
    for (const UiView& v : list.ui)
      if (v.kind == UiView::Kind::Text && v.text == text && v.color.a > 0.5f) return &v;
    return nullptr;
  }
  Rect ScreenRectOf(const char* path) const {
    GameObject* obj = GameObject::Find(path);
    EXPECT_NE(obj, nullptr) << path;
    return obj ? static_cast<RectTransform*>(obj->transform())->screenRect() : Rect{};
  }

  MemoryPrefs prefs;
  std::unique_ptr<SimulatedAds> ads;
  std::unique_ptr<Runtime> runtime;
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

INSTANTIATE_TEST_SUITE_P(PhoneSizes, TopMenuScreenshot,
                         ::testing::Values(Vector2Int{450, 800}, Vector2Int{1080, 1920}),
                         [](const auto& info) {
                           return std::to_string(info.param.x) + "x" + std::to_string(info.param.y);
                         });

}  // namespace
}  // namespace pa::content::menus
