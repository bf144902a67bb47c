#pragma once

// The title: a tap signs in; the version record is checked; the screen is covered and the
// player goes to the menu scene, or to character creation when the account has no character.

#include "game/account/authentication.h"
#include "game/ui/touch_event_sender.h"
#include "platform/engine.h"

class AppManager;
class Dialog;

class TitleScene : public pa::Component {
 public:
  static constexpr const char* LOGIN_WAITING_TEXT = "Login Waiting";
  static constexpr const char* SUCCESS_TEXT = "Success";
  static constexpr const char* NO_BROWSER_TEXT = "ブラウザを開けませんでした";
  static constexpr const char* CONNECTION_ERROR_TEXT = "通信に失敗しました\nタップで再試行";
  // Why a sign-in failed, each with the way on.
  static constexpr const char* SIGN_UP_REFUSED_TEXT = "登録できませんでした\nタップで再試行";
  static constexpr const char* NOT_STORED_TEXT = "端末に保存できませんでした\nタップで再試行";
  static constexpr const char* UNKNOWN_ACCOUNT_TEXT = "アカウントがありません\nタップで再試行";
  static constexpr const char* LOCKED_OUT_TEXT =
      "ログインが続けて失敗したため\nしばらくログインできません\n時間をおいてタップで再試行";
  static constexpr const char* DELETE_KEY_QUESTION =
      "端末のデータを消去しますか？\n今のキャラクターには\n戻れなくなります";
  static constexpr const char* DELETE_KEY_DONE_TEXT = "端末のデータを消去しました";
  static constexpr const char* DELETE_KEY_FAILED_TEXT =
      "端末のデータを消去できませんでした\nデータのフォルダに\n書き込めるか確かめてください";
  static constexpr const char* UNKNOWN_ACCOUNT_QUESTION =
      "この端末のアカウントが\nサーバーに見つかりません\n新しいアカウントで始めますか？";

  pa::Handle<pa::Text> inputText;
  // The full-screen element whose touches start sign-in.
  pa::Handle<pa::Graphic> screen;
  // Shown when this client's version is not the one required.
  pa::Handle<pa::GameObject> errorObj;
  bool login = false;
  bool error = false;
  // Tells the player what start-up needs them to know or decide.
  pa::Handle<::Dialog> dialog;

  // Clears every stored preference (the account too); bound in the scene through AskDeleteKey.
  void DeleteKey();
  // Clearing loses the way back to the character, so the player is asked first; only before
  // a sign-in is under way, which would go on with the account just cleared.
  void AskDeleteKey();
  // Opens the privacy-policy page; bound in the scene. With no browser to open it, the
  // dialog says so and gives the address.
  void Privacy();

  void Awake() override;
  void Update() override;

 private:
  void OnScreenUp(Lattice::Input::TouchEventArgs args);
  void HandOver();
  void OnPlayerRecord(bool found, bool failed);
  void ShowLoginFailure(AppManager& app);
  void OnNewAccountAnswer(bool yes);
  bool DialogOpen() const;

  // The failed sign-in whose question was asked; asked once per failure.
  bool askedOfThisFailure_ = false;
  // What came of clearing the preferences, told once the question has closed.
  std::string deleteKeyOutcome_;
};
