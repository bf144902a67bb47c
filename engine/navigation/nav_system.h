#pragma once

// The navigation of the live world: the grid of the first surface and its obstacles, one flow
// field per destination cell, and the step that moves every agent. Internal to engine/.

#include <vector>

#include "engine/navigation/crowd.h"
#include "engine/navigation/flow_field.h"
#include "engine/navigation/nav_grid.h"
#include "platform/engine/navigation.h"

namespace pa::nav {

class NavSystem {
 public:
  void Add(NavMeshAgent2D* agent);
  void Remove(NavMeshAgent2D* agent);
  void Add(NavMeshObstacle2D* obstacle);
  void Remove(NavMeshObstacle2D* obstacle);
  void Add(NavMeshSurface2D* surface);
  void Remove(NavMeshSurface2D* surface);
  // The grid is built anew before the next step.
  void MarkDirty() { dirty_ = true; }

  bool IsWalkable(Vector2 point);
  bool CanReach(Vector2 from, Vector2 to);

  // Moves every enabled agent by `dt` seconds.
  void Step(float dt);

  // Fields built since the start, for tests that check that agents share them.
  int fieldBuilds() const { return fieldBuilds_; }

 private:
  struct CachedField {
    int cell = -1;
    bool used = false;
    FlowField field;
  };
  void RebuildGrid();
  const FlowField* FieldFor(Vector2 target);

  std::vector<NavMeshAgent2D*> agents_;
  std::vector<NavMeshObstacle2D*> obstacles_;
  std::vector<NavMeshSurface2D*> surfaces_;
  bool dirty_ = true;
  NavGrid grid_;
  std::vector<CachedField> fields_;
  int fieldBuilds_ = 0;
  // Per agent taking part in this step, beside the crowd's bodies.
  struct Walker {
    NavMeshAgent2D* agent = nullptr;
    const FlowField* field = nullptr;
    Vector2 goal;
    float distance = 0;  // to the goal
    bool arrived = false;
    Vector2 step;
  };
  Crowd crowd_;
  std::vector<Walker> walkers_;
  std::vector<std::uint32_t> byDistance_;
};

// The world's navigation.
NavSystem& Navigation();

}  // namespace pa::nav
