/*
 * Runs the stages of a Zonbi room: the master client decides and the others follow by remote
 * calls. On the master, Update waits out Delay, opens the next stage in Initialize and orders
 * waves during Game. Each client makes the enemies ordered for its player and reports deaths back;
 * EnemyDeadRPC counts them per player in zonbiList and for the stage in zonbiNum, and returns to
 * Delay when the stage's number is reached. Departing players cost shared lives, and losing the
 * last leads to End. Followers keep stage, state, lives and keys current so that one can take over
 * as master.
 */
#include "game/battle/rules/game_rule_manager.h"

#include <algorithm>
#include <string>

#include "game/app/app_manager.h"
#include "game/battle/game_manager.h"
#include "game/battle/objects/field_object.h"
#include "game/battle/objects/zonbi_enemy.h"
#include "game/records/player_data.h"
#include "game/records/zonbi_data.h"

using pa::RoomArg;
using pa::RpcTarget;

// Stage 3 allows each player 12 living enemies, as long as ZONBI_MAX is not below that.
int GameRuleManager::PopMaxOf(int level) {
  return level * 4 < ZONBI_MAX ? level * 4 : ZONBI_MAX;
}

// With 8 places free, 20 deaths still wanted give a wave of 8, 5 give 3, and 8 give 8. The result
// is at least 1 while a place is free.
int GameRuleManager::WavePop(int remaining, int num) {
  return remaining > num ? remaining - num : remaining;
}

// Strictly below: stage 10 passes rolls of 1 to 9. Stage 1 passes only a 0, which SetUpRPC uses in
// debug mode.
bool GameRuleManager::DropShown(int roll, int level) {
  return roll < level;
}

void GameRuleManager::Awake() {
  if (!networkView) networkView = GetComponent<pa::NetworkView>();
  delayTime = pa::Time::time();
  // Collected once, so objects created later are unknown to the rules. The handles are checked at
  // each use because an object may have been destroyed since.
  for (FieldObject* f : pa::Object::FindObjectsOfType<FieldObject>())
    fieldObjects.emplace_back(f);
  if (pa::NetworkView* view = networkView.get()) {
    // Any player may buy a key, so this call is not tied to the master, unlike the stage, life,
    // wave and state calls.
    view->RegisterRPC(this, "KeyRPC", [this](const pa::RoomValues& a, const pa::RpcInfo&) {
      if (auto id = RoomArg<std::int16_t>(a, 0)) KeyRPC(*id);
    });
    view->RegisterRPC(this, "SetUpRPC", [this](const pa::RoomValues& a, const pa::RpcInfo& i) {
      if (auto level = RoomArg<std::int16_t>(a, 0); level && FromMaster(i)) SetUpRPC(*level);
    });
    view->RegisterRPC(this, "UpdateLifeRPC", [this](const pa::RoomValues& a, const pa::RpcInfo& i) {
      if (auto life = RoomArg<std::int32_t>(a, 0); life && FromMaster(i)) UpdateLifeRPC(*life);
    });
    view->RegisterRPC(this, "EnemyPopRPC", [this](const pa::RoomValues& a, const pa::RpcInfo& i) {
      if (auto num = RoomArg<std::int16_t>(a, 0); num && FromMaster(i)) EnemyPopRPC(*num);
    });
    view->RegisterRPC(this, "EnemyDeadRPC", [this](const pa::RoomValues& a, const pa::RpcInfo& i) {
      const auto owner = RoomArg<std::int32_t>(a, 0);
      if (!owner) return;
      // The death counts for the player the server says sent it, whoever the call names.
      if (i.sender != 0 && *owner != i.sender)
        pa::Debug::LogWarning("rules: a death report from " + std::to_string(i.sender) +
                              " names player " + std::to_string(*owner));
      EnemyDeadRPC(i.sender != 0 ? i.sender : *owner);
    });
    view->RegisterRPC(this, "GameStateRPC", [this](const pa::RoomValues& a, const pa::RpcInfo& i) {
      if (auto id = RoomArg<std::int32_t>(a, 0); id && FromMaster(i)) GameStateRPC(*id);
    });
  }
  if (pa::services().room) {
    pa::Room().AddCallbackTarget(this);
    listening_ = true;
    if (auto master = pa::Room().masterClient()) masterActor_ = master->actorNumber;
  }
}

void GameRuleManager::OnDestroy() {
  if (listening_ && pa::services().room) pa::Room().RemoveCallbackTarget(this);
  listening_ = false;
}

bool GameRuleManager::IsMaster() const {
  return pa::services().room && pa::Room().isMasterClient();
}

bool GameRuleManager::FromMaster(const pa::RpcInfo& info) const {
  if (info.sender == 0 || info.sender == masterActor_) return true;
  pa::Debug::LogWarning("rules: a call of the master from player " + std::to_string(info.sender) +
                        " is ignored");
  return false;
}

// The call goes to Others because the sender's own state is set directly. It is meant for the
// master: receivers check the sender with FromMaster.
void GameRuleManager::SetState(State next) {
  state = next;
  if (next == State::Delay) delayTime = pa::Time::time();
  if (pa::NetworkView* view = networkView.get())
    view->RPC("GameStateRPC", RpcTarget::Others, {static_cast<std::int32_t>(next)});
}

void GameRuleManager::Update() {
  // Refreshed on followers too: FromMaster compares senders with it, and OnPlayerLeftRoom uses it
  // to recognise a departing master.
  if (auto master = pa::services().room ? pa::Room().masterClient() : std::nullopt)
    masterActor_ = master->actorNumber;
  if (!IsMaster()) return;
  pa::NetworkView* view = networkView.get();
  switch (state) {
    case State::Initialize:
      ++stageLevel;
      // Sent to All so that the master runs the same set-up, which fills zonbiNum. The others
      // leave Initialize through this call, so no separate Game state is sent.
      if (view) view->RPC("SetUpRPC", RpcTarget::All, {static_cast<std::int16_t>(stageLevel)});
      zonbiList.clear();
      for (const pa::RoomPlayer& p : pa::Room().playerList())
        zonbiList[p.actorNumber] = 0;
      state = State::Game;
      popMax = PopMaxOf(stageLevel);
      break;
    case State::Game:
      updateTime += pa::Time::deltaTime();
      if (updateTime < WAVE_TIME) break;
      updateTime = 0;
      EnemyWave();
      break;
    case State::End:
      endTime += pa::Time::deltaTime();
      if (endTime > END_TIME)
        if (GameManager* game = GameManager::Instance()) game->GoDeadScene();
      break;
    case State::Delay:
      if (pa::Time::time() - delayTime > DELAY_TIME) SetState(State::Initialize);
      break;
  }
}

void GameRuleManager::EnemyWave() {
  pa::NetworkView* view = networkView.get();
  if (!view) return;
  for (const pa::RoomPlayer& p : pa::Room().playerList()) {
    auto it = zonbiList.find(p.actorNumber);
    // A player at popMax is passed over until reported deaths free places.
    if (it == zonbiList.end() || it->second >= popMax) continue;
    const int pop = WavePop(popMax - it->second, zonbiNum);
    if (pop < 1) continue;
    view->RPC("EnemyPopRPC", p, {static_cast<std::int16_t>(pop)});
    // Counted when ordered, not when made, so the next wave already allows for these enemies.
    it->second += pop;
  }
}

// Goes to All, the sender included, so the buyer's own field changes through KeyRPC as well.
void GameRuleManager::ReleaseKey(std::int16_t id) {
  if (pa::NetworkView* view = networkView.get()) view->RPC("KeyRPC", RpcTarget::All, {id});
}

void GameRuleManager::EnemyDeadCall() {
  if (state == State::End) return;
  auto local = pa::services().room ? pa::Room().localPlayer() : std::nullopt;
  if (pa::NetworkView* view = networkView.get())
    view->RPC("EnemyDeadRPC", RpcTarget::MasterClient,
              {static_cast<std::int32_t>(local ? local->actorNumber : 0)});
}

void GameRuleManager::KeyRPC(std::int16_t id) {
  pa::Debug::Log("rules: KeyRPC " + std::to_string(id));
  // Repeats end here, such as those OnPlayerEnteredRoom sends to players who already have the key.
  if (std::find(keyList.begin(), keyList.end(), id) != keyList.end()) return;
  keyList.push_back(id);
  for (const auto& f : fieldObjects)
    if (FieldObject* object = f.get(); object && object->KeyID == id) {
      object->Release();
      break;
    }
  // Power keys no longer in use are counted afresh from the objects, so the order of purchase does
  // not matter. With a PowerKeyCount of 2 the machine is put in use at the second one.
  int released = 0;
  FieldObject* cola = nullptr;
  for (const auto& f : fieldObjects) {
    FieldObject* object = f.get();
    if (!object) continue;
    if (object->type == FieldObject::Type::PowerKey && !object->use) ++released;
    if (object->type == FieldObject::Type::Cola && !cola) cola = object;
  }
  if (cola && released >= cola->PowerKeyCount) cola->SetUse();
}

void GameRuleManager::SetUpRPC(std::int16_t level) {
  pa::Debug::Log("rules: SetUpRPC " + std::to_string(level));
  stageLevel = level;
  AppManager* app = AppManager::Instance();
  // ZonbiData keeps the highest stage reached; a lower one does not overwrite it.
  if (app && app->ZonbiData && app->ZonbiData->stage < level) app->ZonbiData->stage = stageLevel;
  // Filled on every client although only the master lowers it, so that a client taking over has a
  // number to count from.
  zonbiNum = stageLevel * ZONBI_DEATHS;
  // A copy that was told the pause is over runs the stage from its set-up, as the master does;
  // a new master then goes on with this stage instead of starting the next.
  if (state == State::Initialize) state = State::Game;
  // Without a free item slot no chest is offered. Each client rolls for itself, so the chest may
  // appear for one player and not for another.
  if (!app || !app->PlayerData || !app->PlayerData->ItemFree()) return;
  const int roll = AppManager::IsDebug ? 0 : pa::Random::Range(1, 100);
  if (!DropShown(roll, stageLevel)) return;
  for (const auto& f : fieldObjects)
    if (FieldObject* object = f.get(); object && object->type == FieldObject::Type::Drop) {
      object->SetUse();
      break;
    }
}

void GameRuleManager::UpdateLifeRPC(int life) {
  pa::Debug::Log("rules: UpdateLifeRPC " + std::to_string(life));
  playerLife = life;
}

void GameRuleManager::EnemyPopRPC(std::int16_t num) {
  pa::Debug::Log("rules: EnemyPopRPC " + std::to_string(num));
  // Waves ordered by EnemyWave fit this range, since popMax is at most ZONBI_MAX.
  if (num < 0 || num > ZONBI_MAX) {
    pa::Debug::LogWarning("rules: a wave of " + std::to_string(num) + " enemies is refused");
    return;
  }
  // Counts the field keys still in use; SetUp's second argument becomes true once fewer than two
  // are left.
  int closed = 0;
  for (const auto& f : fieldObjects)
    if (FieldObject* object = f.get();
        object && object->type == FieldObject::Type::FieldKey && object->use)
      ++closed;
  const pa::Template mould = pa::Resources::LoadTemplate(ENEMY_MOULD);
  for (int i = 0; i < num; ++i) {
    pa::GameObject* enemy = pa::Object::Instantiate(mould);
    if (ZonbiEnemy* zombie = enemy ? enemy->GetComponent<ZonbiEnemy>() : nullptr)
      zombie->SetUp(stageLevel, closed < 2);
  }
}

void GameRuleManager::EnemyDeadRPC(int ownerID) {
  if (!IsMaster() || state == State::End) return;
  // A death frees a place for that player's next wave. The count stops at 0 because Initialize
  // resets it while enemies of the stage before may still be alive.
  if (auto it = zonbiList.find(ownerID); it != zonbiList.end())
    it->second = std::max(0, it->second - 1);
  if (--zonbiNum > 0) return;
  // Deaths during the pause restart it.
  SetState(State::Delay);
}

void GameRuleManager::GameStateRPC(int stateID) {
  pa::Debug::Log("rules: GameStateRPC " + std::to_string(stateID));
  // Checked before the cast, so that state holds only numbers from 0 to 3.
  if (stateID < 0 || stateID > 3) {
    pa::Debug::LogWarning("rules: unknown room state " + std::to_string(stateID));
    return;
  }
  state = static_cast<State>(stateID);
  // The pause is timed on this client's own clock, so it can finish the pause if it becomes
  // master.
  if (state == State::Delay) delayTime = pa::Time::time();
}

void GameRuleManager::OnPlayerEnteredRoom(const pa::RoomPlayer& player) {
  if (!IsMaster() || state == State::End) return;
  zonbiList.erase(player.actorNumber);
  zonbiList[player.actorNumber] = 0;
  if (pa::NetworkView* view = networkView.get()) {
    // The state must go before the set-up: a newcomer told Initialize is moved on to Game by
    // SetUpRPC, and the reverse order would leave it in Initialize.
    view->RPC("GameStateRPC", player, {static_cast<std::int32_t>(state)});
    view->RPC("UpdateLifeRPC", player, {static_cast<std::int32_t>(playerLife)});
    view->RPC("SetUpRPC", player, {static_cast<std::int16_t>(stageLevel)});
  }
  for (std::int16_t id : keyList)
    ReleaseKey(id);
}

void GameRuleManager::OnPlayerLeftRoom(const pa::RoomPlayer& player) {
  if (!IsMaster()) {
    // A departing master cannot charge for itself, so the followers note it, and the one that
    // takes over pays the life in OnMasterClientSwitched.
    if (player.actorNumber == masterActor_) leftBeforeSwitch_.push_back(player.actorNumber);
    return;
  }
  zonbiList.erase(player.actorNumber);
  TakeLife();
}

void GameRuleManager::TakeLife() {
  if (state == State::End) return;
  --playerLife;
  // With 1 life left, the next departure ends the game; the End state is then sent in place of a
  // life update.
  if (playerLife <= 0) {
    SetState(State::End);
    return;
  }
  if (pa::NetworkView* view = networkView.get())
    view->RPC("UpdateLifeRPC", RpcTarget::Others, {static_cast<std::int32_t>(playerLife)});
}

void GameRuleManager::OnMasterClientSwitched(const pa::RoomPlayer& newMaster) {
  masterActor_ = newMaster.actorNumber;
  if (newMaster.isLocal) pa::Debug::Log("rules: this player is the master now");
  std::vector<int> departed;
  // Emptied on followers too, or a client promoted later would charge for an old departure again.
  departed.swap(leftBeforeSwitch_);
  if (!newMaster.isLocal) return;
  RebuildCounts();
  for (std::size_t i = 0; i < departed.size(); ++i)
    TakeLife();
}

// Each client holds only the enemies it made, so the new master can count just its own living ones
// and starts the other players at 0. popMax is derived again because followers do not set it.
void GameRuleManager::RebuildCounts() {
  popMax = PopMaxOf(stageLevel);
  zonbiList.clear();
  const auto local = pa::Room().localPlayer();
  for (const pa::RoomPlayer& p : pa::Room().playerList())
    zonbiList[p.actorNumber] = 0;
  if (local) {
    int alive = 0;
    for (ZonbiEnemy* z : pa::Object::FindObjectsOfType<ZonbiEnemy>())
      alive += z->dead ? 0 : 1;
    zonbiList[local->actorNumber] = alive;
  }
}
