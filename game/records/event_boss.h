#pragma once

// The shared event boss: a record of the backend class "eventboss" that the operators create
// and refill, whose "hp" every player of every Event room wears down. The game reads its three
// whole-number fields and takes damage off "hp"; it never creates, refills or deletes one.

#include <optional>
#include <string>

#include "platform/cloud.h"

struct EventBossStatus {
  int hp = 0;
  int vit = 0;
  int enemyid = 0;  // selects the template "Enemy/Enemy_" + four digits
};

class EventBossRecord {
 public:
  static constexpr const char* CLASS_NAME = "eventboss";
  static constexpr int ENEMY_ID_MAX = 9999;  // four digits in the template's name

  // Seconds of real time between one client's writes of its damage. Test runs shorten it
  // (PA_EVENT_BOSS_INTERVAL), as the ads have a test mode.
  static inline float updateInterval = 60;

  // The bosses with hit points left.
  static pa::CloudQuery LiveQuery();
  // The record's fields, or nothing with `why` set when one of them is missing or not a whole
  // number the game can use: a record an operator mistyped is no live boss, never a crash.
  static std::optional<EventBossStatus> Read(const pa::CloudObject& record, std::string& why);
  // "Enemy/Enemy_0012" for 12.
  static std::string TemplatePath(int enemyid);
};
