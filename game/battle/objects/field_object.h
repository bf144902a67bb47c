#pragma once

#include <cstdint>
#include <string>

#include "game/battle/objects/object_base.h"
#include "platform/engine.h"

// A fixed object of the Zonbi field that a player pays for with Zonbi points: a key that opens
// a barrier (its children), a power key that lights its lamps and powers the healing machine,
// the healing machine itself, and a reward chest shown now and then. The status panel offers
// the object the player stands at; the room rules pass bought keys on to the other players.
class FieldObject : public ObjectBase {
 public:
  enum class Type { FieldKey = 0, PowerKey = 1, Cola = 2, Drop = 3 };

  Type type = Type::PowerKey;
  std::int16_t KeyID = 0;
  int PowerKeyCount = 0;  // on the healing machine: released power keys that power it
  std::string Name;
  int point = 0;  // price in Zonbi points
  bool use = false;

  // Puts the object in use: the healing machine lights up, the chest appears.
  void SetUse();
  // The purchase with the local player's Zonbi points; nothing when they are too few or the
  // object is not in use.
  void Release();

  void Awake() override;

 private:
  void SetChildrenActive(bool active);
  pa::Light* FirstLight() const;
};
