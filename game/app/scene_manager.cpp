/*
 * Starts an asynchronous load or unload and hands the operation to a routine that checks it once a
 * frame and runs the callback, if given, when it is done.
 */
#include "game/app/scene_manager.h"

void SceneManager::LoadScene(const std::string& scene, Callback callback, pa::LoadSceneMode mode) {
  StartRoutine(WaitOperation(pa::Scenes::LoadAsync(scene, mode), std::move(callback)));
}

void SceneManager::UnloadScene(const std::string& scene, Callback callback) {
  if (scene.empty()) return;
  StartRoutine(WaitOperation(pa::Scenes::UnloadAsync(scene), std::move(callback)));
}

pa::Routine SceneManager::WaitOperation(pa::AsyncOperation op, Callback callback) {
  while (!op.isDone())
    co_await pa::NextFrame{};
  if (callback) callback();
}
