#include "engine/navigation/nav_system.h"

#include <algorithm>

#include "engine/world.h"

namespace pa {

// The system's way to the agents' private state.
struct NavAgentAccess {
  static Vector2& Velocity(NavMeshAgent2D& a) { return a.velocity_; }
  static bool& Reachable(NavMeshAgent2D& a) { return a.reachable_; }
};

namespace nav {

namespace {
// A walker's reported velocity follows its actual movement with this much weight per step, so
// a body jostled in a crowd does not flicker between walking and standing.
constexpr float kVelocityFollow = 0.35f;
// Spare fields kept for reuse once no agent walks to their cell.
constexpr std::size_t kSpareFields = 4;
// Bodies this close count as touching when arrival spreads through a crowd.
constexpr float kTouchSlack = 0.05f;
// Goals this close count as one for that spreading.
constexpr float kSameGoal = 0.5f;
// A body sliding round a standing one goes on while at least this share of its heading is
// left; less, and it stands.
constexpr float kSlideLeast = 0.35f;

template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
}  // namespace

NavSystem& Navigation() {
  return TheWorld().navigation;
}

void NavSystem::Add(NavMeshAgent2D* agent) {
  AddOnce(agents_, agent);
}
void NavSystem::Remove(NavMeshAgent2D* agent) {
  std::erase(agents_, agent);
}
void NavSystem::Add(NavMeshObstacle2D* obstacle) {
  AddOnce(obstacles_, obstacle);
  dirty_ = true;
}
void NavSystem::Remove(NavMeshObstacle2D* obstacle) {
  std::erase(obstacles_, obstacle);
  dirty_ = true;
}
void NavSystem::Add(NavMeshSurface2D* surface) {
  AddOnce(surfaces_, surface);
  dirty_ = true;
}
void NavSystem::Remove(NavMeshSurface2D* surface) {
  std::erase(surfaces_, surface);
  dirty_ = true;
}

void NavSystem::RebuildGrid() {
  dirty_ = false;
  fields_.clear();
  if (surfaces_.empty()) {
    grid_ = NavGrid();
    return;
  }
  const NavMeshSurface2D& s = *surfaces_.front();
  std::vector<Rect> walls;
  walls.reserve(obstacles_.size());
  for (const NavMeshObstacle2D* o : obstacles_)
    walls.push_back(o->box());
  grid_ = NavGrid(s.area(), s.cellSize(), s.agentRadius(), walls);
}

bool NavSystem::IsWalkable(Vector2 point) {
  if (dirty_) RebuildGrid();
  return grid_.WalkableAt(point);
}

bool NavSystem::CanReach(Vector2 from, Vector2 to) {
  if (dirty_) RebuildGrid();
  if (!grid_.bounded()) return true;
  // The field is the one agents walking to `to` share, kept for the next step.
  const FlowField* field = FieldFor(to);
  const int cell = grid_.CellAt(from);
  return field->DistanceAt(cell) != FlowField::kUnreachable || field->Downhill(grid_, cell) >= 0;
}

const FlowField* NavSystem::FieldFor(Vector2 target) {
  const int cell = grid_.CellAt(target);
  CachedField* spare = nullptr;
  for (CachedField& f : fields_) {
    if (f.cell == cell && cell >= 0) {
      f.used = true;
      return &f.field;
    }
    if (!f.used && !spare) spare = &f;
  }
  if (!spare) spare = &fields_.emplace_back();
  spare->cell = cell;
  spare->used = true;
  spare->field.Build(grid_, target);
  ++fieldBuilds_;
  return &spare->field;
}

void NavSystem::Step(float dt) {
  if (dirty_) RebuildGrid();
  for (CachedField& f : fields_)
    f.used = false;
  walkers_.clear();
  auto& bodies = crowd_.bodies();
  bodies.clear();
  for (NavMeshAgent2D* a : agents_) {
    if (!a->enabled() || a->isStopped()) continue;
    Walker w;
    w.agent = a;
    const Vector2 at = static_cast<Vector2>(a->transform()->position());
    bool reachable = true;
    w.arrived = true;
    if (a->hasDestination()) {
      w.goal = a->destination();
      if (grid_.bounded()) {
        w.field = FieldFor(w.goal);
        const int cell = grid_.CellAt(at);
        reachable = w.field->DistanceAt(cell) != FlowField::kUnreachable ||
                    w.field->Downhill(grid_, cell) >= 0;
        w.goal = w.field->GoalPoint(grid_, w.goal);
      }
      w.distance = Vector2::Distance(at, w.goal);
      w.arrived = !reachable || w.distance <= a->stoppingDistance();
    }
    NavAgentAccess::Reachable(*a) = reachable;
    walkers_.push_back(w);
    bodies.push_back({at, a->radius()});
  }
  std::size_t spares = 0;
  std::erase_if(fields_, [&](const CachedField& f) { return !f.used && ++spares > kSpareFields; });
  crowd_.Update(kTouchSlack);

  // Arrival spreads through contact, nearest first, so a crowd gathers round its goal instead
  // of pressing in.
  byDistance_.resize(walkers_.size());
  for (std::uint32_t i = 0; i < byDistance_.size(); ++i)
    byDistance_[i] = i;
  std::sort(byDistance_.begin(), byDistance_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return walkers_[a].distance < walkers_[b].distance;
  });
  for (std::uint32_t i : byDistance_) {
    Walker& w = walkers_[i];
    if (w.arrived) continue;
    const Vector2 at = bodies[i].position;
    Vector2 heading = w.field ? w.field->Heading(grid_, at, w.goal) : (w.goal - at).normalized();
    // A body walking into one that stands at the same goal slides round it, so the crowd
    // closes in on every side; with no room left to slide it stands too.
    Vector2 contacts[8];
    int touching = 0;
    for (auto* j = crowd_.NeighboursBegin(i); j != crowd_.NeighboursEnd(i) && touching < 8; ++j) {
      const Walker& other = walkers_[*j];
      if (other.arrived && other.agent->hasDestination() && other.field == w.field &&
          other.distance < w.distance &&
          (other.goal - w.goal).sqrMagnitude() < kSameGoal * kSameGoal)
        contacts[touching++] = (at - bodies[*j].position).normalized();
    }
    auto into = [&](Vector2 away) { return heading.x * away.x + heading.y * away.y; };
    for (int pass = 0; pass < 2; ++pass)
      for (int k = 0; k < touching; ++k)
        if (const float d = into(contacts[k]); d < 0) heading -= contacts[k] * d;
    bool wedged = false;
    for (int k = 0; k < touching; ++k)
      wedged = wedged || into(contacts[k]) < -1e-3f;
    if (touching > 0 && (wedged || heading.sqrMagnitude() < kSlideLeast * kSlideLeast)) {
      w.arrived = true;
      continue;
    }
    w.step = heading * std::min(w.agent->speed() * dt, w.distance);
  }

  const std::vector<Vector2>& push = crowd_.push();
  for (std::size_t i = 0; i < walkers_.size(); ++i) {
    NavMeshAgent2D& a = *walkers_[i].agent;
    const Vector2 from = bodies[i].position;
    Vector2 to = from + walkers_[i].step + push[i];
    // Walls stop a body; it slides along them. A body already off the floor (warped or
    // pushed there) may walk out.
    if (grid_.WalkableAt(from) && !grid_.WalkableAt(to)) {
      if (grid_.WalkableAt({to.x, from.y}))
        to = {to.x, from.y};
      else if (grid_.WalkableAt({from.x, to.y}))
        to = {from.x, to.y};
      else
        to = from;
    }
    const Vector3 p = a.transform()->position();
    a.transform()->SetPosition({to.x, to.y, p.z});
    Vector2& v = NavAgentAccess::Velocity(a);
    const bool walking = !walkers_[i].arrived && dt > 0;
    const Vector2 moved = walking ? (to - from) / dt : Vector2{};
    v = walking && v.sqrMagnitude() > 0 ? Vector2::Lerp(v, moved, kVelocityFollow) : moved;
  }
}

}  // namespace nav
}  // namespace pa
