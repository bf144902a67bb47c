#pragma once

// The application singleton: lives in the first scene, survives every scene load, and holds
// what all scenes share: the sign-in state, the account, the scene loader, the loading
// overlay, the catalogue and Pandora tables, the three cloud records and the item-experience
// buff. It drives the three steps of start-up (sign in, version record, player record).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/app/singleton.h"
#include "platform/engine.h"

class AdsShow;
class Authentication;
class ItemMaster;
class LoadManager;
class PandoraMaster;
class PlayerData;
class SceneManager;
class VersionData;
class ZonbiData;

class AppManager : public Singleton<AppManager> {
 public:
  enum class LoginState {
    None = 0,
    LoginWait = 1,
    LoginFail = 2,
    LoginSuccess = 3,
    LoadVersionDataWait = 4,
    LoadVersionData = 5,
    LoadPlayerData = 6,
  };

  using Clock = std::chrono::system_clock;

  // Off in the product; see the places that read it.
  static inline bool IsDebug = false;
  static constexpr int PLAYER_MAX_LEVEL = 1000;
  // Regaining focus longer than this after the last sign-in signs out (exactly this does not).
  static constexpr float RESET_SECONDS = 1800;
  static constexpr double ITEM_EXP_BUFF_MINUTES = 30;
  static constexpr const char* ITEM_EXP_TIME_KEY = "ItemExpTime";

  AppManager();
  ~AppManager() override;

  pa::Handle<Authentication> auth;
  LoginState loginState = LoginState::None;
  pa::Handle<::SceneManager> SceneManager;
  pa::Handle<::ItemMaster> ItemMaster;      // the weapon catalogue
  pa::Handle<PandoraMaster> pandoraMaster;  // the normal Pandora table; nothing draws from it
  // Null until ReqPlayerData creates it, null again after ResetApp.
  std::shared_ptr<::PlayerData> PlayerData;
  pa::Handle<::LoadManager> LoadManager;
  std::shared_ptr<::VersionData> VersionData;
  // Made with the manager and never replaced.
  std::shared_ptr<::ZonbiData> ZonbiData;
  pa::Handle<PandoraMaster> zonbiPandora;  // the Pandora table of Zonbi mode
  pa::Handle<AdsShow> adsShow;
  // Over every scene: "progress could not be saved", with a tap to try again.
  pa::Handle<pa::GameObject> saveNotice;
  bool bGetPlayerData = false;
  // Real time since start at the last successful sign-in; 0 before.
  float loginTime = 0;
  // When the item-experience buff was last granted.
  Clock::time_point itemExpTime;

  LoginState State() const { return loginState; }

  pa::Routine Login();
  // After a failed sign-in, signs in again (the title's tap); does nothing in any other state.
  pa::Routine RetryLogin();
  pa::Routine ReqVersionData();
  pa::Routine ReqPlayerData();
  // The last ReqVersionData or ReqPlayerData ended because the backend failed; the state did
  // not move on, and the scene that waits tells the player and lets a tap try again.
  bool VersionDataFailed() const { return versionDataFailed_; }
  bool PlayerDataFailed() const { return playerDataFailed_; }

  bool CheckVersion() const;
  void ResetApp();
  bool CheckResetApp();
  // `done`, when given, hears whether the record was stored and tells the player itself;
  // without it a refused save shows `saveNotice` until a later save of the record succeeds.
  void SavePlayerData(std::function<void(bool)> done = nullptr);
  void SaveZonbiData();
  // Saves again every record whose last save was refused (the notice's tap).
  void RetrySaves();
  bool ProgressUnsaved() const { return playerUnsaved_ || zonbiUnsaved_; }

  void SetExpBuffTime();
  bool CheckItemExpBuff() const;
  void UpdateSaveItemBuffTime();
  // False when no browser took the address, so the caller can say so.
  bool Tweet();
  static constexpr const char* NO_BROWSER_TEXT = "ブラウザを開けませんでした";

  // The stored form of a date-time: bits 0-61 are 100 ns ticks since 0001-01-01 00:00, bit 63
  // marks a local time, whose ticks are those of the same instant in UTC; bit 62 marks UTC,
  // neither bit a time of no stated zone (read as local wall-clock time).
  static std::int64_t ToBinary(Clock::time_point localTime);
  static std::optional<Clock::time_point> FromBinary(std::int64_t stored);
  // 2000-01-01 16:32:00 in the device's time zone: no buff has been granted.
  static Clock::time_point DefaultItemExpTime();

  void Awake() override;
  void OnApplicationFocus(bool focused) override;

 private:
  void LoginCallback(bool signedIn);
  void ShowSaveNotice();

  bool versionDataFailed_ = false;
  bool playerDataFailed_ = false;
  bool playerUnsaved_ = false;
  bool zonbiUnsaved_ = false;
  // Moves on with every reset, so an answer to a request of an earlier sign-in is dropped.
  int signInGeneration_ = 0;
};
