#pragma once

class Collision;

// A fighting object that hit areas may hurt. The target decides by its own rules whether it
// takes the hit; a hit taken uses up one of the area's hits.
class ICollisionHit {
 public:
  virtual ~ICollisionHit() = default;
  virtual bool OnHitCollision(Collision& col) = 0;
};
