/*
 * Loads the player's Zonbi record when the menu opens, shows its stage and points, and starts the
 * game from the battle button. The record belongs to AppManager, and its cloudObject decides the
 * path: when set, Load only displays and StartGame may go on; when not, both lead to a fetch,
 * followed by a creation if the backend has no record. busy_ spans fetch and creation, so further
 * openings and taps start no second one.
 */
#include "game/menus/zonbi_menu.h"

#include <string>

#include "game/app/app_manager.h"
#include "game/app/load_manager.h"
#include "game/app/scene_manager.h"
#include "game/menus/menu_panel.h"
#include "game/records/zonbi_data.h"

using Lattice::Input::InputExtensions;
using Lattice::Input::TouchEventArgs;

namespace {
ZonbiData* Record() {
  AppManager* app = AppManager::Instance();
  return app ? app->ZonbiData.get() : nullptr;
}
}  // namespace

void ZonbiMenu::Awake() {
  if (auto* sender = InputExtensions::OnTouchEvent(battleButton.get()))
    sender->clickEvent.Add(this, &ZonbiMenu::StartGame);
  if (TweenAnimation* t = tweenOpen.get()) t->SetUp();
  gameObject()->SetActive(false);
}

void ZonbiMenu::Open() {
  ShowMenuPanel(gameObject(), tweenOpen.get());
  Load();
}

void ZonbiMenu::Close() {
  HideMenuPanel(gameObject(), tweenOpen.get());
}

void ZonbiMenu::Load() {
  ZonbiData* record = Record();
  if (!record) return;
  if (record->cloudObject) {
    ShowRecord();
    return;
  }
  if (busy_) return;
  busy_ = true;
  Say(LOADING);
  pa::Handle<ZonbiMenu> self(this);
  record->Fetch([self](ZonbiData::FetchResult result) {
    ZonbiMenu* menu = self.get();
    // A missing record is handled below even when the menu is gone, since the menu is needed only
    // to display the outcome.
    if (result != ZonbiData::FetchResult::Missing) {
      if (!menu) return;
      menu->busy_ = false;
      if (result == ZonbiData::FetchResult::Found)
        menu->ShowRecord();
      else
        menu->Say(READ_FAILED);
      return;
    }
    // busy_ stays set while the record is being created, so a tap can't begin another fetch.
    AppManager* app = AppManager::Instance();
    ZonbiData* zonbi = Record();
    if (!app || !zonbi) return;
    // On the application manager, so the creation goes on when the menu is closed.
    app->StartRoutine(zonbi->Create([self](bool created) {
      ZonbiMenu* m = self.get();
      if (!m) return;
      m->busy_ = false;
      m->ShowRecord();
      // Must follow ShowRecord, which hides the message when cloudObject is set and would wipe out
      // this text.
      if (!created) m->Say(CREATE_FAILED);
    }));
  });
}

void ZonbiMenu::ShowRecord() {
  ZonbiData* record = Record();
  if (!record) return;
  if (pa::Text* t = stage.get()) t->SetText(std::to_string(record->stage));
  if (pa::Text* t = point.get()) t->SetText(std::to_string(record->point));
  // Without a cloudObject the numbers are shown but the message stays, as the game is still
  // closed.
  if (record->cloudObject) Say(nullptr);
}

void ZonbiMenu::Say(const char* text) {
  pa::Text* t = message.get();
  if (!t) return;
  // Null hides the line and leaves its old text in place.
  t->gameObject()->SetActive(text != nullptr);
  if (text) t->SetText(text);
}

void ZonbiMenu::StartGame(TouchEventArgs) {
  ZonbiData* record = Record();
  if (!record) return;
  if (!record->cloudObject) {
    Load();  // a tap after a failure tries again; during a read it waits
    return;
  }
  AppManager* app = AppManager::Instance();
  LoadManager* loader = app ? app->LoadManager.get() : nullptr;
  // A second tap while the screen is being covered would load the game twice.
  if (!loader || loader->loading) return;
  loader->SetLoading(true, [] {
    if (AppManager* a = AppManager::Instance())
      a->SceneManager->LoadScene("zonbi", nullptr, pa::LoadSceneMode::Single);
  });
}
