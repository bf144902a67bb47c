#include "game/app/create_scene.h"

#include <cmath>

#include "game/app/app_manager.h"
#include "game/app/load_manager.h"
#include "game/app/player_name.h"
#include "game/app/scene_manager.h"
#include "game/records/player_data.h"

void CreateScene::Awake() {
  AppManager::Instance()->LoadManager->SetLoading(false);
  if (inputField) inputField->onEndEdit.Add(this, &CreateScene::OnEndEdit);
  if (auto* sender = Lattice::Input::InputExtensions::OnTouchEvent(okButton.get()))
    sender->clickEvent.Add(this, &CreateScene::OnOk);
}

void CreateScene::Start() {
  // The player came here to type a name: the entry takes typing at once.
  if (inputField) inputField->ActivateInputField();
}

void CreateScene::Update() {
  pa::InputField* field = inputField.get();
  if (!field) return;
  const bool focused = field->isFocused() && !creating;
  if (focusFrame) focusFrame->SetActive(focused);
  if (countText) {
    countText->SetText(std::to_string(PlayerNameLength(field->text())) + "/" +
                       std::to_string(PLAYER_NAME_LIMIT));
  }
  // The caret goes after the text; the entry sets the text again on every change.
  if (pa::Text* shown = field->textComponent()) {
    const bool caret =
        focused && std::fmod(pa::Time::realtimeSinceStartup(), 2 * CARET_BLINK) < CARET_BLINK;
    shown->SetText(field->text() + (caret ? "|" : ""));
  }
}

void CreateScene::OnOk(Lattice::Input::TouchEventArgs) {
  if (inputField) inputField->EndEdit();
}

void CreateScene::OnEndEdit(const std::string& text) {
  if (creating) return;
  const PlayerNameCheck check = CheckPlayerName(text);
  if (!check.ok()) {
    if (messageText) messageText->SetText(check.problem);
    // Back to typing, so the name can be mended at once.
    if (inputField) inputField->ActivateInputField();
    return;
  }
  creating = true;
  if (messageText) messageText->SetText("");
  AppManager::Instance()->LoadManager->SetLoading(
      true, [self = pa::Handle<CreateScene>(this), name = check.name] {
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
  if (ok) {
    AppManager::Instance()->SceneManager->LoadScene("setting");
    return;
  }
  // A save whose answer was lost may have stored the character all the same, and the backend
  // keeps one an account: asking for the name again would fail for ever. Look first.
  auto record = std::make_shared<PlayerData>();
  record->Request([self = pa::Handle<CreateScene>(this), record](bool found) {
    if (CreateScene* scene = self.get()) scene->OnLookedUp(found);
  });
}

void CreateScene::OnLookedUp(bool found) {
  AppManager* app = AppManager::Instance();
  if (found) {
    app->SceneManager->LoadScene("setting");
    return;
  }
  // Uncovered again with a word, so the player can send the name once more.
  creating = false;
  if (messageText) messageText->SetText(CREATE_FAILED_TEXT);
  app->LoadManager->SetLoading(false);
}
