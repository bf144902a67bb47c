#pragma once

// The menu scene on its own: an application manager with a signed-in player (level 10, half
// way to the next level, an Iron Sword equipped), its loading overlay and the simulated ad
// networks, and the menus as the "setting" scene lays them out. The first scene holds the
// manager and the menus; "setting" holds the menus again, as after a game.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/art/register_art.h"
#include "content/battle/register_battle.h"
#include "content/menus/build_menus.h"
#include "content/scenes/load_overlay.h"
#include "content/ui/ui_kit.h"
#include "engine/draw_list.h"
#include "engine/runtime.h"
#include "engine/sdl/sdl_presenter.h"
#include "game/app/ads_show.h"
#include "game/app/app_manager.h"
#include "game/app/load_manager.h"
#include "game/app/setting_manager.h"
#include "game/records/player_data.h"
#include "platform/ads.h"
#include "platform/prefs.h"
#include "services/ads/simulated_ads.h"
#include "support/fake_cloud.h"
#include "support/memory_prefs.h"

namespace pa::content::menus::menu_testing {

using pa::testing::MemoryPrefs;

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

inline bool ReadPng(const std::string& path, Picture& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
}

inline ItemMasterData IronSword() {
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

inline ItemMasterData weapon = IronSword();

inline void BuildMenuScene() {
  GameObject* canvas = ui::MakeStretched("Canvas", nullptr);
  canvas->AddComponent<Canvas>();
  auto* setting = GameObject::Create("SettingManager")->AddComponent<SettingManager>();
  BuildMenus(*canvas, *setting);
}

inline void BuildShotScene() {
  GameObject* managerObject = GameObject::Create("AppManager");
  auto* app = managerObject->AddComponent<AppManager>();
  AddLoadOverlay(*managerObject, *app);
  app->adsShow = managerObject->AddComponent<AdsShow>();
  app->PlayerData = std::make_shared<PlayerData>();
  app->PlayerData->playerName = "ゆうしゃ";
  app->PlayerData->level = 10;
  app->PlayerData->exp = 500;
  app->PlayerData->itemList[0].master = &weapon;
  app->PlayerData->itemList[0].exp = 340;
  app->bGetPlayerData = true;
  BuildMenuScene();
}

class MenuScene {
 public:
  void Start(Vector2Int screen, AdSettings settings = {}) {
    RuntimeOptions options;
    options.headlessScreen = screen;
    runtime = std::make_unique<Runtime>(options);
    settings.seed = 1;
    ads = std::make_unique<SimulatedAds>(settings);
    InstallServices({.prefs = &prefs,
                     .cloud = &cloud,
                     .primaryAds = &ads->primary(),
                     .fallbackAds = &ads->fallback()});
    pump = runtime->AddPump([this] {
      ads->Pump();
      cloud.Pump();
    });
    sdl::InstallHeadlessRenderer();
    art::ArtRequest request;
    request.icons = {"sword_2_iron", "sword_1_wood", "empty"};
    request.weapons = {"sword_2_iron"};
    request.equipNumbers = {1, 2};
    art::RegisterArtOnDemand(request);
    Scenes::Register("menu_shot", [](Scene) { BuildShotScene(); });
    Scenes::Register("setting", [](Scene) { BuildMenuScene(); });
    battle::RegisterBattleContent();
    RegisterMenuScenes();
    ASSERT_TRUE(runtime->LoadFirstScene("menu_shot"));
    runtime->StepSeconds(2);
  }
  ~MenuScene() {
    runtime.reset();
    ads.reset();
    InstallServices({});
  }

  // A real press and release on the element's centre, routed by the engine's event system.
  void Tap(const std::string& path) {
    GameObject* obj = GameObject::Find(path);
    ASSERT_NE(obj, nullptr) << path;
    const Vector2 at = static_cast<RectTransform*>(obj->transform())->screenRect().center();
    runtime->input().PointerDown(1, at);
    runtime->input().PointerUp(1, at);
    runtime->Step();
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
  FakeCloud cloud;
  std::unique_ptr<SimulatedAds> ads;
  std::unique_ptr<Runtime> runtime;
  int pump = 0;
};

}  // namespace pa::content::menus::menu_testing
