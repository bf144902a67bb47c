#pragma once

// The shared event boss: a record of the backend class "eventboss" that the operators create
// and refill, whose "hp" every player of every Event room wears down. The game reads its
// whole-number fields and takes damage off "hp"; it never creates, refills or deletes one.
// The operators' tool also writes "maxhp", the hit points it last filled the boss to; a record
// written without one is measured by the hit points the fight began with.

#include <optional>
#include <string>

#include "platform/cloud.h"

struct EventBossStatus {
  int hp = 0;
  int vit = 0;
  int enemyid = 0;  // selects the template "Enemy/Enemy_" + four digits
  int maxhp = 0;    // 0: the record has no "maxhp"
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
  // "HP 250 / 300", or "HP 250" for a boss with no maximum (maxhp 0).
  static std::string HpText(int hp, int maxhp);
  // How full the boss's gauge is: hp out of maxhp, or out of `fallback` (the hit points at
  // set-up) when the record has no maximum; 0 to 1.
  static float GaugeFill(int hp, int maxhp, int fallback);
  // "Enemy/Enemy_0012" for 12.
  static std::string TemplatePath(int enemyid);
};
