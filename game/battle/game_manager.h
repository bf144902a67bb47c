#pragma once

// The controller of a game scene, one per scene: it joins the room of its mode, sets the mode
// up, creates the local player's character, awards player and weapon experience, saves the
// records every minute, and leaves the game (disconnect, change scene, save) when the player
// asks, dies, or the application is paused or regains focus.
//
// The battle's folders and which way they lean (tests/layering holds it):
// - net/ (the room connection) includes none of the others;
// - view/ reads objects/ and rules/ (plates, gauges, logs, the Zonbi panel), never the reverse,
//   but for one thing the game's design asks: the player and the enemies put up their own name
//   plate and damage and message logs, through this manager's NamePlateManager and
//   ScreenLogManager, so objects/ sources (never their headers) include those two;
// - objects/ and rules/ call each other by the game's design: a bought field object opens its
//   key with the rule manager and a zombie's death counts there, while the rules find the
//   field objects and zombies of the room.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/app/singleton.h"
#include "game/battle/net/network_manager.h"
#include "game/ui/touch_event_sender.h"
#include "platform/engine.h"
#include "platform/room.h"

class CameraManager;
class Dialog;
class NamePlateManager;
class PlayerData;
class PlayerObject;
class ScreenLogManager;

class GameManager : public Singleton<GameManager> {
 public:
  enum class Mode { Battle = 0, Event = 1, Zonbi = 2 };
  enum class eEventType : std::uint8_t { PlayerStatus = 1 };

  static constexpr float AUTO_SAVE = 60;  // seconds between automatic saves
  // Real seconds the start waits for the lobby, and again for the room, before it gives up.
  static constexpr float CONNECT_TIMEOUT = 10;
  static constexpr const char* PLAYER_MOULD = "Player/Moulds/Player";
  static constexpr const char* GAME_RULE = "Game/GameRule";
  static constexpr const char* MENU_SCENE = "setting";  // where a leave ends
  static constexpr const char* DEAD_SCENE = "dead";     // where a death ends
  static constexpr const char* CONNECT_ERROR_TEXT =
      "ルームに接続できませんでした。\nメニューに戻ります。";
  static constexpr const char* ROOM_FULL_TEXT = "満員です。\nメニューに戻ります。";
  static constexpr const char* CONNECTION_LOST_TEXT =
      "ルームとの接続が切れました。\nメニューに戻ります。";

  pa::Handle<PlayerObject> Player;  // the local player's character
  pa::Handle<::CameraManager> CameraManager;
  pa::Handle<::NetworkManager> NetworkManager;
  pa::Handle<::NamePlateManager> NamePlateManager;
  pa::Handle<::ScreenLogManager> ScreenLogManager;
  pa::Handle<pa::Image> returnButton;
  pa::Handle<pa::Image> autoButton;
  std::shared_ptr<PlayerData> playerData;
  float autoSaveTime = 0;
  bool waiting = false;  // a leave has started; set once, never cleared
  std::vector<pa::Vector2> resporn;
  Mode GameMode = Mode::Battle;
  // Tells the player why the game ends when the room cannot be reached or is lost.
  pa::Handle<Dialog> dialog;

  void CreatePlayer();
  void SetUpPlayer(const pa::RoomPlayer& player);
  // A remote character has come in. Two players who join at the same instant each choose a
  // spawn point before the other's character arrives: when one lands on the local character
  // while it still stands where it came in, the one who joined later (the higher actor
  // number) moves to a spawn point free of both, when one is left.
  void MakeWayFor(const PlayerObject& arrived);
  void AddPlayerExp(int exp);
  void AddWeaponExp(int exp);
  PlayerObject* GetPlayerByOwnerID(int ownerID) const;
  void GoDeadScene();
  void ClickReturnButton(Lattice::Input::TouchEventArgs args);
  void ClickAuto(Lattice::Input::TouchEventArgs args);

  // The room name of a mode, as every client of this version asks for it.
  static std::string RoomName(Mode mode);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;

 private:
  pa::Routine StartGame();
  // Ends when the connection reaches `state` or after CONNECT_TIMEOUT real seconds.
  pa::Routine WaitForState(::NetworkManager::State state);
  bool InState(::NetworkManager::State state) const;
  // Mode set-ups, between joining the room and creating the character.
  void SetUpZonbi();
  pa::Routine SetUpEvent();
  // Event mode: the boss's unwritten damage goes to the backend before the game ends.
  pa::Routine WriteEventDamage();
  // Leaves to `scene`; a leave already under way keeps running and only retargets ("setting"
  // wins over "dead"), so nothing disconnects, loads or saves twice.
  void Leave(const char* scene);
  pa::Routine LeaveRoutine();
  void GiveUp(const char* message);
  // At the local character's position raised by a unit.
  void ShowMessage(const std::string& text) const;

  std::string nextScene_;
  bool leaving_ = false;
  bool started_ = false;
  std::size_t spawnDrawn = 0;            // the spawn point drawn for the local character
  std::optional<pa::Vector3> spawnedAt;  // where it came in, while it still stands there
  int eventHandler_ = 0;
};
