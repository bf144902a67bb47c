#pragma once

// 2D navigation: a walkable surface cut into square cells, obstacles that wall cells off while
// they are active, and agents that walk to a destination over it. Agents move in step 5 of the
// frame, after the routines: a destination set in Update or LateUpdate is walked to from the
// next frame on. Agents that share a destination share one flow field, so a crowd costs one
// search per destination and grid change, not one per agent; neighbours push each other
// apart so a crowd does not stack on one point.

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace pa {

// The walkable area of a scene. Agents use the first enabled surface; without one they walk
// straight over an open plane.
class NavMeshSurface2D : public Component {
 public:
  NavMeshSurface2D() : Component(false) {}
  Rect area() const { return area_; }
  void SetArea(Rect area);
  // World units per cell edge.
  float cellSize() const { return cellSize_; }
  void SetCellSize(float size);
  // Obstacles grow by this much so an agent's body keeps clear of walls.
  float agentRadius() const { return agentRadius_; }
  void SetAgentRadius(float radius);

  // Whether a body of the agents' radius may stand at the point: on the first enabled surface
  // and clear of every obstacle. True everywhere when there is no surface.
  static bool IsWalkable(Vector2 point);
  // Whether an agent standing at `from` can walk to `to` round the walls as they stand now.
  static bool CanReach(Vector2 from, Vector2 to);

  void OnEnable() override;
  void OnDisable() override;

 private:
  Rect area_{-10, -10, 20, 20};
  float cellSize_ = 0.5f;
  float agentRadius_ = 0.2f;
};

// A wall while its object is active: the box of the object's BoxCollider2D, or of `size`
// around the object's position when it has none. Walls are read when the grid is built:
// activating, deactivating or destroying one rebuilds it; moving one does not.
class NavMeshObstacle2D : public Component {
 public:
  NavMeshObstacle2D() : Component(false) {}
  Vector2 size() const { return size_; }
  void SetSize(Vector2 size);
  // The world-space box it walls off.
  Rect box() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  Vector2 size_{1, 1};
};

class NavMeshAgent2D : public Component {
 public:
  NavMeshAgent2D() : Component(false) {}

  // World units per second.
  float speed() const { return speed_; }
  void SetSpeed(float speed) { speed_ = speed; }
  // Body radius for keeping apart from other agents.
  float radius() const { return radius_; }
  void SetRadius(float radius) { radius_ = radius; }
  // The agent stops this close to its destination.
  float stoppingDistance() const { return stoppingDistance_; }
  void SetStoppingDistance(float distance) { stoppingDistance_ = distance; }

  Vector2 destination() const { return destination_; }
  bool hasDestination() const { return hasDestination_; }
  void SetDestination(Vector2 target);
  // The velocity of the last step towards the destination; zero once there, while stopped, and
  // when the destination cannot be reached from where the agent stands.
  Vector2 velocity() const { return velocity_; }
  // Whether the last step found a way to the destination.
  bool reachable() const { return reachable_; }
  // Puts the agent (and its object) at a point at once.
  void Warp(Vector2 position);
  // Stands still, taking no part in the crowd's pushing, until Resume.
  void Stop();
  void Resume() { stopped_ = false; }
  bool isStopped() const { return stopped_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct NavAgentAccess;
  float speed_ = 1;
  float radius_ = 0.2f;
  float stoppingDistance_ = 0;
  Vector2 destination_;
  Vector2 velocity_;
  bool hasDestination_ = false;
  bool reachable_ = true;
  bool stopped_ = false;
};

}  // namespace pa
