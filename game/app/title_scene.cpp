#include "game/app/title_scene.h"

#include <utility>

#include "game/app/app_manager.h"
#include "game/app/load_manager.h"
#include "game/app/scene_manager.h"
#include "game/records/player_data.h"
#include "game/ui/dialog.h"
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
  if (!deleteKeyOutcome_.empty() && dialog && !DialogOpen()) {
    dialog->Open(std::exchange(deleteKeyOutcome_, {}), [](bool) {});
  }
  AppManager* app = AppManager::Instance();
  if (app->loginState == LoginState::LoginWait) {
    inputText->SetText(LOGIN_WAITING_TEXT);
    // Sign-in waits on the player reading why their old account is set aside.
    const std::string& notice = app->auth->Notice();
    if (!notice.empty() && dialog && !DialogOpen()) {
      dialog->Open(notice, [auth = app->auth](bool) {
        if (auth) auth->AcknowledgeNotice();
      });
    }
  }
  if (app->loginState == LoginState::LoginFail) ShowLoginFailure(*app);
  if (app->loginState == LoginState::LoginSuccess) StartRoutine(app->ReqVersionData());
  if (app->loginState == LoginState::LoadVersionDataWait && app->VersionDataFailed()) {
    inputText->SetText(CONNECTION_ERROR_TEXT);
  }
  if (app->loginState != LoginState::LoadVersionData) return;
  if (!app->CheckVersion()) {
    errorObj->SetActive(true);
    // The notice says all; a waiting text under it would tell the player to wait.
    inputText->gameObject()->SetActive(false);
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

void TitleScene::ShowLoginFailure(AppManager& app) {
  using Failure = Authentication::Failure;
  switch (app.auth->failure) {
    case Failure::SignUpRefused:
      inputText->SetText(SIGN_UP_REFUSED_TEXT);
      break;
    case Failure::NotStored:
      inputText->SetText(NOT_STORED_TEXT);
      break;
    case Failure::LockedOut:
      inputText->SetText(LOCKED_OUT_TEXT);
      break;
    case Failure::UnknownAccount:
      inputText->SetText(UNKNOWN_ACCOUNT_TEXT);
      // A new account only when the player says so: the old one may yet come back.
      if (!askedOfThisFailure_ && dialog) {
        askedOfThisFailure_ = true;
        dialog->Open(UNKNOWN_ACCOUNT_QUESTION, [self = pa::Handle<TitleScene>(this)](bool yes) {
          if (TitleScene* title = self.get()) title->OnNewAccountAnswer(yes);
        });
      }
      break;
    default:
      inputText->SetText(CONNECTION_ERROR_TEXT);
      break;
  }
}

void TitleScene::OnNewAccountAnswer(bool yes) {
  AppManager* app = AppManager::Instance();
  if (!yes) return;
  if (!app->auth->SetAsideUnknownAccount()) {
    app->auth->failure = Authentication::Failure::NotStored;
    return;
  }
  askedOfThisFailure_ = false;
  StartRoutine(app->RetryLogin());
}

bool TitleScene::DialogOpen() const {
  return dialog && dialog->gameObject()->activeSelf();
}

void TitleScene::OnScreenUp(Lattice::Input::TouchEventArgs) {
  AppManager* app = AppManager::Instance();
  if (!login && app->loginState == LoginState::LoginFail && !DialogOpen()) {
    askedOfThisFailure_ = false;
    StartRoutine(app->RetryLogin());
  } else if (!login) {
    StartRoutine(app->Login());
    if (app->loginState == LoginState::LoadVersionDataWait && app->VersionDataFailed()) {
      inputText->SetText(LOGIN_WAITING_TEXT);
      StartRoutine(app->ReqVersionData());
    }
  }
  if (error) pa::Application::Quit();
}

void TitleScene::AskDeleteKey() {
  AppManager* app = AppManager::Instance();
  const bool idle = app->loginState == LoginState::None || app->loginState == LoginState::LoginFail;
  if (!dialog || login || !idle) return;
  dialog->Open(DELETE_KEY_QUESTION, [self = pa::Handle<TitleScene>(this)](bool yes) {
    if (TitleScene* title = self.get(); title && yes) title->DeleteKey();
  });
}

void TitleScene::DeleteKey() {
  pa::PrefsStatus status = pa::Prefs().DeleteAll();
  if (!status) pa::Debug::LogWarning("title: the preferences were not cleared: " + status.error);
  // Said either way: a store that refused would otherwise look cleared.
  deleteKeyOutcome_ = status ? DELETE_KEY_DONE_TEXT : DELETE_KEY_FAILED_TEXT;
}

void TitleScene::Privacy() {
  if (pa::Application::OpenURL(PA_PRIVACY_POLICY_URL)) return;
  if (Dialog* d = dialog.get())
    d->Open(std::string(NO_BROWSER_TEXT) + "\n" + PA_PRIVACY_POLICY_URL, [](bool) {});
}
