#include "game/app/create_scene.h"

#include "game/app/app_manager.h"
#include "game/app/load_manager.h"
#include "game/app/scene_manager.h"
#include "game/records/player_data.h"

void CreateScene::Awake() {
  AppManager::Instance()->LoadManager->SetLoading(false);
  if (inputField) inputField->onEndEdit.Add(this, &CreateScene::OnEndEdit);
}

void CreateScene::OnEndEdit(const std::string& text) {
  if (text.empty() || creating) return;
  creating = true;
  if (messageText) messageText->SetText("");
  AppManager::Instance()->LoadManager->SetLoading(
      true, [self = pa::Handle<CreateScene>(this), name = text] {
        if (CreateScene* scene = self.get()) scene->Creation(name);
      });
}

void CreateScene::Creation(const std::string& name) {
  auto record = std::make_shared<PlayerData>();
  StartRoutine(record->Create(name, [self = pa::Handle<CreateScene>(this)](bool ok) {
    if (CreateScene* scene = self.get()) scene->OnCreated(ok);
  }));
}

void CreateScene::OnCreated(bool ok) {
  AppManager* app = AppManager::Instance();
  if (ok) {
    app->SceneManager->LoadScene("setting");
    return;
  }
  // Uncovered again with a word, so the player can send the name once more.
  creating = false;
  if (messageText) messageText->SetText(CREATE_FAILED_TEXT);
  app->LoadManager->SetLoading(false);
}
