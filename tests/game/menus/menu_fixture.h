/*
 * Builds a running scene in the constructor: fake preferences and ads are installed as services,
 * the runtime starts, the manager receives a player holding one weapon, and BuildTopMenu wires the
 * widgets. Tests then press elements with Click and read the outcome through Shown or the widgets'
 * own text. The service objects must outlive the runtime, so the destructor takes things down in
 * reverse order. A test that needs the cloud adds its own backend through UseCloud.
 */
#pragma once

// The menu scene's surroundings: the application manager with a signed-in player, its
// loading overlay and ad component, and a top menu laid out with every field set.

#include <memory>
#include <string>

#include "engine/runtime.h"
#include "game/app/ads_show.h"
#include "game/app/app_manager.h"
#include "game/items/item_master_data.h"
#include "game/menus/top_menu.h"
#include "game/records/player_data.h"
#include "game/ui/dialog.h"
#include "game/ui/touch_event_sender.h"
#include "game/ui/tween_canvas_group.h"
#include "menu_fakes.h"
#include "platform/cloud.h"
#include "platform/engine.h"
#include "support/load_overlay.h"

class MenuFixture {
 public:
  MenuFixture() {
    pa::InstallServices({.prefs = &prefs, .primaryAds = &primary, .fallbackAds = &fallback});
    runtime = std::make_unique<pa::Runtime>();

    pa::GameObject* appObject = pa::GameObject::Create("AppManager");
    app = appObject->AddComponent<AppManager>();
    pa::testing::AddLoadOverlay(*appObject, *app);
    app->adsShow = pa::GameObject::Create("Ads", appObject->transform())->AddComponent<AdsShow>();

    weapon.itemID = 7;
    weapon.itemName = "ロングソード";
    weapon.str = 12;
    weapon.vit = 3;
    weapon.iconPath = "7";
    weapon.maxExp = 1000;
    app->PlayerData = std::make_shared<PlayerData>();
    app->PlayerData->playerName = "ゆうしゃ";
    app->PlayerData->itemList[0].master = &weapon;
    app->PlayerData->itemList[0].exp = 250;
    app->bGetPlayerData = true;

    BuildTopMenu();
  }
  // Ends the runtime by hand before the members go: weapon is declared after runtime, so member
  // order alone would destroy it first, while the player's item still points at it. The table is
  // emptied afterwards because it holds the addresses of prefs, primary and fallback.
  ~MenuFixture() {
    runtime.reset();
    pa::InstallServices({});
  }

  // Puts `backend` into the service table beside the fixture's own, answering every frame.
  void UseCloud(pa::CloudBackend& backend) {
    // Changes a copy of the current table, so the preferences and ads stay installed. The table
    // and the pump refer to backend without owning it, so a test must detach it before destroying
    // it.
    pa::Services installed = pa::services();
    installed.cloud = &backend;
    pa::InstallServices(installed);
    runtime->AddPump([&backend] { backend.Pump(); });
  }

  template <class T>
  T* Element(const char* name, pa::Transform* parent) {
    return pa::GameObject::CreateUI(name, parent)->AddComponent<T>();
  }

  void BuildTopMenu() {
    pa::GameObject* canvas = pa::GameObject::CreateUI("Canvas");
    canvas->AddComponent<pa::Canvas>();
    pa::GameObject* dialogObject = pa::GameObject::CreateUI("Dialog", canvas->transform());
    dialogObject->SetActive(false);
    dialog = dialogObject->AddComponent<Dialog>();
    dialog->message = Element<pa::Text>("Message", dialogObject->transform());
    dialog->button1 = Element<pa::Image>("Yes", dialogObject->transform());
    dialog->button2 = Element<pa::Image>("No", dialogObject->transform());

    pa::GameObject* menuObject = pa::GameObject::CreateUI("TopMenu", canvas->transform());
    pa::Transform* t = menuObject->transform();
    menuObject->SetActive(false);  // as the scene builder leaves it until Awake
    auto* fadeIn = menuObject->AddComponent<TweenCanvasGroup>();
    fadeIn->target = menuObject;
    fadeIn->animationTime = 0.3f;
    menuObject->AddComponent<pa::CanvasGroup>();
    top = menuObject->AddComponent<TopMenu>();
    // The references are filled in while the object is still inactive, because the activation at
    // the end runs Awake, which binds these buttons.
    top->battleButton = Element<pa::Image>("Battle", t);
    top->nameText = Element<pa::Text>("Name", t);
    top->levelText = Element<pa::Text>("Level", t);
    top->gauge = Element<pa::Image>("Gauge", t);
    top->equipName = Element<pa::Text>("EquipName", t);
    top->attackText = Element<pa::Text>("Attack", t);
    top->defText = Element<pa::Text>("Def", t);
    top->hpText = Element<pa::Text>("HP", t);
    top->itemLevelText = Element<pa::Text>("ItemLevel", t);
    top->itemIcon = Element<pa::Image>("Icon", t);
    top->tweenOpen = menuObject->AddComponent<TweenAnimation>();
    top->expBuffButton = Element<pa::Image>("Buff", t);
    top->dialog = dialog;
    top->itemBuff = Element<pa::Text>("BuffText", t);
    menuObject->SetActive(true);  // Awake: binds the buttons and hides the menu
  }

  // Drives the element's touch sender directly instead of the runtime's input, so no raycast
  // decides what is hit and no frame passes between down and up. Both events share one point and a
  // zero delta, making a tap and not a drag.
  void Click(pa::Component* element) {
    pa::PointerEventData data(1, {10, 10}, {10, 10}, {0, 0});
    auto* sender = Lattice::Input::InputExtensions::OnTouchEvent(element);
    sender->OnPointerDown(data);
    sender->OnPointerUp(data);
  }
  // Takes the parents into account, so a button that is itself active still counts as hidden while
  // its menu is closed.
  bool Shown(pa::Component* element) const { return element->gameObject()->activeInHierarchy(); }
  void NoBuff() { app->itemExpTime = AppManager::DefaultItemExpTime(); }

  pa::testing::MemoryPrefs prefs;
  FakePrimary primary;
  FakeFallback fallback;
  std::unique_ptr<pa::Runtime> runtime;
  AppManager* app = nullptr;
  ItemMasterData weapon;
  Dialog* dialog = nullptr;
  TopMenu* top = nullptr;
};
