/*
 * Runs the event boss on this client: local hits lower its shown hit points at once and add to a
 * running damage total, which is handed to the backend writer at intervals. Each answer corrects
 * the shown hit points, and only an acknowledged answer with none left kills the boss. SetUp must
 * come first, since without its writer no damage is sent. On leaving, the game manager waits a
 * limited time for the remaining damage to be written.
 */
#include "game/battle/objects/event_enemy.h"

#include <algorithm>
#include <string>

#include "game/app/app_manager.h"
#include "game/battle/game_manager.h"
#include "game/battle/net/local_actor.h"
#include "game/battle/objects/collision.h"
#include "game/battle/view/screen_log_manager.h"
#include "game/records/event_boss.h"
#include "game/records/player_data.h"

void EventEnemy::SetUp(pa::CloudObjectPtr record) {
  eventBoss = std::move(record);
  // The game manager has checked the record's numbers (EventBossRecord::Read).
  status->HP = eventBoss ? eventBoss->GetInt("hp") : 0;
  status->VIT = eventBoss ? eventBoss->GetInt("vit") : 0;
  startHP = std::max(status->HP, 1);
  maxHP = eventBoss ? eventBoss->GetInt("maxhp") : 0;
  status->scale = scale;
  transform()->SetPosition({startPos.x, startPos.y, 0});
  updateTime = pa::Time::realtimeSinceStartup();
  if (eventBoss) hpWriter_ = EventBossHp::Make(eventBoss);
}

void EventEnemy::Update() {
  if (pa::Time::realtimeSinceStartup() - updateTime > EventBossRecord::updateInterval) UpdateHP();
}

void EventEnemy::LateUpdate() {
  DeadAnimation();
}

void EventEnemy::UpdateHP() {
  if (!hpWriter_ || dead) return;
  // Restarted when the write is asked for, not when it is answered, so a slow answer does not
  // bring the next periodic attempt forward.
  updateTime = pa::Time::realtimeSinceStartup();
  // The answer may come after the boss is destroyed; the handle then gives null and the answer is
  // dropped.
  pa::Handle<EventEnemy> self(this);
  hpWriter_->Update(totalDamage, [self](const EventBossHp::Answer& answer) {
    if (EventEnemy* boss = self.get()) boss->Answered(answer);
  });
}

void EventEnemy::Answered(const EventBossHp::Answer& answer) {
  // What is left as far as this client knows: the backend's word less its own unwritten hits.
  status->HP = std::max(answer.hp - Unwritten(), 0);
  if (answer.acknowledged && answer.written > 0)
    pa::Debug::Log("event boss: " + std::to_string(answer.written) + " damage written, " +
                   std::to_string(answer.hp) + " hp left");
  // Local hits can bring HP to 0 or below without killing the boss; death waits for the backend's
  // word.
  if (answer.acknowledged && answer.hp <= 0 && !dead) Die();
}

void EventEnemy::Die() {
  dead = true;
  const int draw = pa::Random::Range(1, 100);  // 1 to 99
  // A dropPer of 30 drops on draws 1 to 30; 99 or more always drops, 0 never.
  const bool drops = dropPer >= draw;
  pa::Debug::Log(std::string("event boss: defeated") + (drops ? ", it dropped its item" : ""));
  AppManager* app = AppManager::Instance();
  PlayerData* record = app ? app->PlayerData.get() : nullptr;
  // The player reads what they got: the item, or that there was no slot to put it in.
  const bool received = drops && record && record->ItemFree();
  GameManager* game = GameManager::Instance();
  if (game && game->ScreenLogManager) {
    const pa::Vector3 over = transform()->position() + pa::Vector3{0, 1.2f, 0};
    game->ScreenLogManager->AddMessageLog(over, !drops     ? DEFEAT_TEXT
                                                : received ? DEFEAT_DROP_TEXT
                                                           : DEFEAT_FULL_TEXT);
  }
  if (drops && record) record->SetDropItem(dropItem);
}

bool EventEnemy::OnHitCollision(Collision& col) {
  // Returning true still uses up one of the area's hits, even on a dead boss.
  if (dead) return true;
  int damage = col.str - status->VIT;
  // Every hit does at least 1: str 10 against VIT 4 gives 6, str 3 gives 1.
  if (damage < 2) damage = 1;
  // Other players' hits, replayed here, are counted by their own clients.
  if (col.ownerID == LocalActor()) {
    totalDamage += damage;
    status->HP -= damage;
  }
  GameManager* game = GameManager::Instance();
  if (game && game->ScreenLogManager)
    game->ScreenLogManager->AddDamageLog(transform()->position(), damage);
  return true;
}

pa::Routine EventEnemy::WriteRemainingDamage(pa::Handle<EventEnemy> boss, float seconds) {
  constexpr float kRetryPause = 0.5f;  // a refused write is not hammered in every frame
  const float deadline = pa::Time::realtimeSinceStartup() + seconds;
  float nextTry = 0;
  // The handle is looked up again after each frame's wait, as the boss may be gone by then.
  while (EventEnemy* b = boss.get()) {
    const float now = pa::Time::realtimeSinceStartup();
    if (!b->hpWriter_ || b->dead || now >= deadline) break;
    // While a write is under way its answer is awaited, because it may change what is left.
    if (!b->hpWriter_->Busy()) {
      if (b->Unwritten() == 0) break;
      if (now >= nextTry) {
        b->UpdateHP();
        nextTry = now + kRetryPause;
      }
    }
    co_await pa::NextFrame{};
  }
  if (EventEnemy* b = boss.get(); b && b->Unwritten() > 0)
    pa::Debug::LogWarning("event boss: " + std::to_string(b->Unwritten()) +
                          " damage could not be written before leaving");
}
