#include "game/app/title_scene.h"

#include "game/app/app_manager.h"
#include "game/app/load_manager.h"
#include "game/app/scene_manager.h"
#include "game/records/player_data.h"
#include "platform/prefs.h"

#if !defined(PA_PRIVACY_POLICY_URL)
#error "the privacy-policy address is a build setting (PA_PRIVACY_POLICY_URL)"
#endif

using LoginState = AppManager::LoginState;

void TitleScene::Awake() {
  if (Lattice::Input::TouchEventSender* sender =
          Lattice::Input::InputExtensions::OnTouchEvent(screen.get())) {
    sender->upEvent.Add(this, &TitleScene::OnScreenUp);
  }
  // A reset from a covered screen (focus regained in the menu scene) arrives here with the
  // overlay still up; the title is played uncovered.
  AppManager* app = AppManager::Instance();
  if (app && app->LoadManager && app->LoadManager->loading) app->LoadManager->SetLoading(false);
}

void TitleScene::Update() {
  if (inputText) {
    pa::Color color = inputText->color();
    color.a = pa::Mathf::PingPong(pa::Time::time(), 1);
    inputText->SetColor(color);
  }
  if (login || error) return;
  AppManager* app = AppManager::Instance();
  if (app->loginState == LoginState::LoginWait) inputText->SetText(LOGIN_WAITING_TEXT);
  if (app->loginState == LoginState::LoginSuccess) StartRoutine(app->ReqVersionData());
  if (app->loginState == LoginState::LoadVersionDataWait && app->VersionDataFailed()) {
    inputText->SetText(CONNECTION_ERROR_TEXT);
  }
  if (app->loginState != LoginState::LoadVersionData) return;
  if (!app->CheckVersion()) {
    errorObj->SetActive(true);
    error = true;
    return;
  }
  inputText->SetText(SUCCESS_TEXT);
  app->LoadManager->SetLoading(true, [self = pa::Handle<TitleScene>(this)] {
    if (TitleScene* title = self.get()) title->HandOver();
  });
  login = true;
}

void TitleScene::HandOver() {
  // Only decides where to go; the menu scene reads the record again for the manager.
  auto record = std::make_shared<PlayerData>();
  record->Request([self = pa::Handle<TitleScene>(this), record](bool found) {
    if (TitleScene* title = self.get()) title->OnPlayerRecord(found, record->requestError);
  });
}

void TitleScene::OnPlayerRecord(bool found, bool failed) {
  AppManager* app = AppManager::Instance();
  if (found) {
    app->SceneManager->LoadScene("setting");
  } else if (failed) {
    // A backend failure is not a missing character: creating one would make a second.
    app->LoadManager->ShowError(CONNECTION_ERROR_TEXT, [self = pa::Handle<TitleScene>(this)] {
      if (TitleScene* title = self.get()) title->HandOver();
    });
  } else {
    app->SceneManager->LoadScene("create");
  }
}

void TitleScene::OnScreenUp(Lattice::Input::TouchEventArgs) {
  AppManager* app = AppManager::Instance();
  if (!login) {
    StartRoutine(app->Login());
    if (app->loginState == LoginState::LoadVersionDataWait && app->VersionDataFailed()) {
      inputText->SetText(LOGIN_WAITING_TEXT);
      StartRoutine(app->ReqVersionData());
    }
  }
  if (error) pa::Application::Quit();
}

void TitleScene::DeleteKey() {
  pa::PrefsStatus status = pa::Prefs().DeleteAll();
  if (!status) pa::Debug::LogWarning("title: the preferences were not cleared: " + status.error);
}

void TitleScene::Privacy() {
  pa::Application::OpenURL(PA_PRIVACY_POLICY_URL);
}
