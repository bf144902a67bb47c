#pragma once

// The boss of Event mode. Every client makes its own copy from the event boss record; all
// players' attacks, as replayed on this client, hit it, but it counts only the local player's
// damage and takes that off the shared hit points once a minute (and on leaving), so each hit
// comes off the record exactly once. It falls on this client when a write finds nothing left.

#include <memory>

#include "game/battle/objects/enemy_object.h"
#include "game/records/event_boss_hp.h"
#include "platform/cloud.h"
#include "platform/engine.h"

class EventEnemy : public EnemyObject {
 public:
  // Seconds a leaving player waits at most for the damage still owed to be written.
  static constexpr float LEAVE_WRITE_SECONDS = 3;
  static constexpr const char* DEFEAT_TEXT = "Boss Down!";
  static constexpr const char* DEFEAT_DROP_TEXT = "Boss Down! Item Get!";
  // The drop came with every slot of the player's item list taken: nothing was received.
  static constexpr const char* DEFEAT_FULL_TEXT = "Boss Down! Item list full";

  pa::Vector2 startPos;
  int dropItem = 0;     // catalogue id of the item the boss may drop
  int dropPer = 0;      // drop chance in percent
  int totalDamage = 0;  // dealt by the local player and not handed to a write yet
  pa::CloudObjectPtr eventBoss;
  float updateTime = 0;  // real time of the last update
  // The hit points the boss had when this client set it up: the gauge's full length.
  int startHP = 0;
  // The record's "maxhp", 0 for a boss written without one.
  int maxHP = 0;

  void SetUp(pa::CloudObjectPtr record);
  void UpdateHP();
  bool OnHitCollision(Collision& col) override;
  // Writes the damage this client still owes, within `seconds` of real time: the game ends
  // after it, and a minute's hits must not be lost with the scene.
  static pa::Routine WriteRemainingDamage(pa::Handle<EventEnemy> boss, float seconds);
  // Damage of the local player not yet acknowledged by the backend.
  int Unwritten() const { return totalDamage + (hpWriter_ ? hpWriter_->Owed() : 0); }
  // A write or fetch is on its way to the backend.
  bool Writing() const { return hpWriter_ && hpWriter_->Busy(); }

  void Update() override;
  void LateUpdate() override;

 private:
  void Answered(const EventBossHp::Answer& answer);
  void Die();

  std::shared_ptr<EventBossHp> hpWriter_;
};
