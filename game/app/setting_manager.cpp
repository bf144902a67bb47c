#include "game/app/setting_manager.h"

#include "game/app/app_manager.h"
#include "game/app/load_manager.h"
#include "game/menus/main_menu.h"

pa::Routine SettingManager::Run() {
  AppManager* app = AppManager::Instance();
  app->CheckResetApp();
  co_await app->ReqPlayerData();
  while (app->PlayerDataFailed()) {
    // The screen is still covered: say so on the overlay and let a tap try again.
    pa::Answer<void> retry;
    app->LoadManager->ShowError(CONNECTION_ERROR_TEXT, retry.Callback());
    co_await retry;
    co_await app->ReqPlayerData();
  }
  app->LoadManager->SetLoading(false);
  app->UpdateSaveItemBuffTime();
  if (MainMenu* menu = mainMenu.get()) menu->OpenMenu(MainMenu::Menu::MenuTop);
}

void SettingManager::Start() {
  StartRoutine(Run());
}
