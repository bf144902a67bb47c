#pragma once

// The rules of a Zonbi room: stages of zombie waves, the room's shared lives, the keys bought,
// and the end of the game. The room owns the rules object, so every player has a copy and it
// stays when its creator leaves. The master client decides and tells the others by remote
// calls; every copy keeps what is shown (state, stage, lives, keys).

#include <cstdint>
#include <map>
#include <vector>

#include "game/app/singleton.h"
#include "platform/engine.h"
#include "platform/room.h"

class FieldObject;

class GameRuleManager : public Singleton<GameRuleManager>, public pa::RoomCallbacks {
 public:
  enum class State { Initialize = 0, Game = 1, End = 2, Delay = 3 };

  static constexpr int ZONBI_MAX = 100;  // the cap on enemies per player
  static constexpr float WAVE_TIME = 4;  // seconds between enemy waves
  static constexpr const char* ENEMY_MOULD = "Enemy/Enemy_0002";
  // Seconds of the pause before a stage; a test run may shorten it.
  static inline float DELAY_TIME = 10;
  // Seconds from game over to leaving; a test run may shorten it.
  static inline float END_TIME = 4;
  // Deaths a stage needs per stage level (stage x 20); a test run may lower it.
  static inline int ZONBI_DEATHS = 20;
  // The stage a game starts at; a benchmark run may start further on, where the crowd is big.
  static inline int FIRST_STAGE = 1;

  pa::Handle<pa::NetworkView> networkView;
  int stageLevel = FIRST_STAGE - 1;
  int playerLife = 4;
  State state = State::Delay;
  int zonbiNum = 0;              // deaths still needed; counted down by the master only
  std::map<int, int> zonbiList;  // master only: actor number -> enemies sent, not dead
  int popMax = 0;                // master only
  float delayTime = 0;           // engine time when the current pause began
  float endTime = 0;
  float updateTime = 0;
  std::vector<std::int16_t> keyList;  // released keys, in order
  std::vector<pa::Handle<FieldObject>> fieldObjects;

  // The arithmetic of a stage.
  // Enemies one player may have at a time: stage x 4, at most ZONBI_MAX.
  static int PopMaxOf(int stageLevel);
  // Enemies a wave sends to a player who may have `remaining` more while `zonbiNum` deaths
  // are still needed: remaining - zonbiNum when remaining is greater, else remaining.
  static int WavePop(int remaining, int zonbiNum);
  // Whether a roll (1 to 99, 0 in debug builds) shows the reward chest at this stage.
  static bool DropShown(int roll, int stageLevel);

  // Sends "KeyRPC" to every player of the room, this one included.
  void ReleaseKey(std::int16_t id);
  // A zombie of this client died: tells the master, unless the game is over.
  void EnemyDeadCall();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void OnPlayerEnteredRoom(const pa::RoomPlayer& player) override;
  void OnPlayerLeftRoom(const pa::RoomPlayer& player) override;
  void OnMasterClientSwitched(const pa::RoomPlayer& newMaster) override;

 private:
  bool IsMaster() const;
  // Remote calls from the master only, so no other player can move the room's state.
  bool FromMaster(const pa::RpcInfo& info) const;
  void SetState(State next);
  void EnemyWave();
  // A new master's counts: this stage's popMax and every player of the room at 0, save its
  // own enemies, which it can count.
  void RebuildCounts();

  void KeyRPC(std::int16_t id);
  void SetUpRPC(std::int16_t level);
  void UpdateLifeRPC(int life);
  void EnemyPopRPC(std::int16_t num);
  void EnemyDeadRPC(int ownerID);
  void GameStateRPC(int stateID);

  bool listening_ = false;
  // The master as this copy last knew it: the room forgets a leaving master before it names
  // the next one.
  int masterActor_ = 0;
  // Players who left while no one here was master yet (the master itself among them): the
  // next master takes their lives when it is named.
  std::vector<int> leftBeforeSwitch_;
  void TakeLife();
};
