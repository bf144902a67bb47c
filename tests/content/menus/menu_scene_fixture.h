/*
 * Runs the menus on a headless engine for tests that derive from MenuScene as well as from a gtest
 * fixture. A test calls Start once, which creates the runtime, installs in-memory services,
 * registers art and scenes and loads the first scene. From then on Tap sends pointer events
 * through the engine, while FindText and ScreenRectOf read back what was drawn and where. Answers
 * from the ads and the cloud come through a pump added to the runtime, so a test has to step it to
 * see them.
 */
#pragma once

// The menu scene on its own: an application manager with a signed-in player (level 10, half
// way to the next level, an Iron Sword equipped), its loading overlay and the simulated ad
// networks, and the menus as the "setting" scene lays them out. The first scene holds the
// manager and the menus; "setting" holds the menus again, as after a game.

#include <gtest/gtest.h>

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
#include "support/picture.h"

namespace pa::content::menus::menu_testing {

using pa::testing::MemoryPrefs;

using pa::testing::Picture;
using pa::testing::ReadPng;

// The icon, model and equip number here must also be in the art request in Start; a row with other
// art needs its names added there.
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

// One object shared by the whole test program, and the player's slot points at it. A test that
// wants a different sword should change a copy, or the change would carry over into later tests.
inline ItemMasterData weapon = IronSword();

// Makes no application manager, so one must already exist when this scene is built.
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
  // The record is filled in by hand above, so it is marked as already fetched.
  app->bGetPlayerData = true;
  // Comes last, so that the menus are built with the manager, overlay and player record in place.
  BuildMenuScene();
}

class MenuScene {
 public:
  // Services, art and scenes must be in place before the first scene loads, because building it
  // uses them. A failed load ends only this function, though gtest still skips the test body if
  // the call came from SetUp.
  void Start(Vector2Int screen, AdSettings settings = {}) {
    RuntimeOptions options;
    options.headlessScreen = screen;
    runtime = std::make_unique<Runtime>(options);
    // Replaces the caller's seed, so the simulated networks behave the same on each run.
    settings.seed = 1;
    ads = std::make_unique<SimulatedAds>(settings);
    // Hands out plain pointers to members of this fixture, which the destructor must withdraw.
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
    // The runtime goes first, since its pump uses ads and cloud. The empty install then drops the
    // pointers to members that are about to be destroyed.
    runtime.reset();
    ads.reset();
    InstallServices({});
  }

  // A real press and release on the element's centre, routed by the engine's event system.
  void Tap(const std::string& path) {
    GameObject* obj = GameObject::Find(path);
    // Ends only Tap, not the calling test, which goes on with the failure recorded.
    ASSERT_NE(obj, nullptr) << path;
    const Vector2 at = static_cast<RectTransform*>(obj->transform())->screenRect().center();
    runtime->input().PointerDown(1, at);
    runtime->input().PointerUp(1, at);
    // Press and release are both handled in this one frame; a caller that waits for an animation
    // must step further itself.
    runtime->Step();
  }

  // Matches the whole string and passes over text that is half faded or more. The result points
  // into the list, so the list must outlive it.
  const UiView* FindText(const DrawList& list, const std::string& text) const {
    for (const UiView& v : list.ui)
      if (v.kind == UiView::Kind::Text && v.text == text && v.color.a > 0.5f) return &v;
    return nullptr;
  }
  Rect ScreenRectOf(const char* path) const {
    GameObject* obj = GameObject::Find(path);
    // Not fatal, because a fatal assertion cannot be used in a function that returns a value; the
    // caller gets an empty rectangle instead.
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
