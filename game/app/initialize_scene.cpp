/*
 * Asks the manager's scene loader for the title at Start.
 */
#include "game/app/initialize_scene.h"

#include "game/app/app_manager.h"
#include "game/app/scene_manager.h"

void InitializeScene::Start() {
  AppManager::Instance()->SceneManager->LoadScene("title");
}
