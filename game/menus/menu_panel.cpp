/*
 * Shared helpers that show and hide menu panels with their tween and start a game scene behind the
 * loading screen.
 */
#include "game/menus/menu_panel.h"

#include <string>

#include "game/app/app_manager.h"
#include "game/app/load_manager.h"
#include "game/app/scene_manager.h"

void ShowMenuPanel(pa::GameObject* panel, TweenAnimation* tweenOpen) {
  panel->SetActive(true);
  if (!tweenOpen) return;
  tweenOpen->StopAllRoutines();
  tweenOpen->Play(false);
}

void HideMenuPanel(pa::GameObject* panel, TweenAnimation* tweenOpen) {
  // An inactive panel or one without a tween is switched off at once; otherwise it stays active
  // until the closing animation has finished.
  if (!panel->activeInHierarchy() || !tweenOpen) {
    panel->SetActive(false);
    return;
  }
  pa::Handle<pa::GameObject> obj(panel);
  tweenOpen->PlayWait(true, [obj] {
    if (pa::GameObject* o = obj.get()) o->SetActive(false);
  });
}

void StartGameScene(const char* scene) {
  AppManager* app = AppManager::Instance();
  LoadManager* loader = app ? app->LoadManager.get() : nullptr;
  // Ignores further requests while a load is running, so a second tap cannot start another.
  if (!loader || loader->loading) return;
  loader->SetLoading(true, [name = std::string(scene)] {
    if (AppManager* a = AppManager::Instance())
      a->SceneManager->LoadScene(name, nullptr, pa::LoadSceneMode::Single);
  });
}
