#pragma once

#include <string>

// The fighting values of one thing on the battle field. A plain record, shared by reference:
// the object that owns it, its name plate and the hit areas read the same copy.
class ObjectStatus {
 public:
  virtual ~ObjectStatus() = default;

  int level = 0;
  std::string Name;
  int HP = 0;  // lowered by hits; may go below zero
  int STR = 0;
  int VIT = 0;
  int ItemID = 0;      // catalogue id of the equipped weapon (players only)
  float scale = 0.2f;  // body radius in world units, added to a hit area's reach

  virtual int GetAttack() const { return STR; }
  virtual int GetDefense() const { return VIT; }
};
