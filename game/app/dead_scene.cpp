/*
 * Uncovers the scene on waking. A tap covers it again, and the menu scene is loaded only from the
 * fade's callback, so the switch happens behind a covered screen.
 */
#include "game/app/dead_scene.h"

#include "game/app/app_manager.h"
#include "game/app/load_manager.h"
#include "game/app/scene_manager.h"

void DeadScene::Awake() {
  if (Lattice::Input::TouchEventSender* sender =
          Lattice::Input::InputExtensions::OnTouchEvent(screen.get())) {
    sender->clickEvent.Add(this, &DeadScene::OnTap);
  }
  AppManager::Instance()->LoadManager->SetLoading(false);
}

void DeadScene::OnTap(Lattice::Input::TouchEventArgs) {
  AppManager::Instance()->LoadManager->SetLoading(true, [] {
    if (AppManager* app = AppManager::Instance()) app->SceneManager->LoadScene("setting");
  });
}
