#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"

// On the screen-space layer of a game scene: floating texts at world positions, damage
// numbers (battle logs) and messages such as experience gains (message logs). A log is
// placed once and lives as long as its template's animation; any number may show at once. A
// message rising into an earlier one pushes it up, so messages never cover each other.
class ScreenLogManager : public pa::Component {
 public:
  static constexpr const char* BATTLE_LOG = "UI/Moulds/BattleLog";
  static constexpr const char* MESSAGE_LOG = "UI/Moulds/MessageLog";

  pa::Template battleLog;
  pa::Template messageLog;

  void Awake() override;
  void LateUpdate() override;
  void AddBattleLog(pa::Vector3 pos, const std::string& text);
  void AddMessageLog(pa::Vector3 pos, const std::string& text);
  // A hit's damage number near `pos`, moved up to 0.1 each way so a run of hits stays legible.
  void AddDamageLog(pa::Vector3 pos, int damage);

 private:
  pa::GameObject* AddLog(const pa::Template& log, pa::Vector3 pos, const std::string& text);
  void SpaceMessages();

  std::vector<pa::Handle<pa::GameObject>> messages_;  // the message logs shown, oldest first
};
