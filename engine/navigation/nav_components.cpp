// The navigation components: each tells the world's navigation when it comes and goes.

#include "engine/navigation/nav_system.h"
#include "platform/engine/render.h"

namespace pa {

void NavMeshSurface2D::SetArea(Rect area) {
  area_ = area;
  // A disabled surface has already been removed by OnDisable, so the change is just stored until
  // OnEnable adds it again.
  if (isActiveAndEnabled()) nav::Navigation().MarkDirty();
}
void NavMeshSurface2D::SetCellSize(float size) {
  cellSize_ = size;
  if (isActiveAndEnabled()) nav::Navigation().MarkDirty();
}
void NavMeshSurface2D::SetAgentRadius(float radius) {
  agentRadius_ = radius;
  if (isActiveAndEnabled()) nav::Navigation().MarkDirty();
}
bool NavMeshSurface2D::IsWalkable(Vector2 point) {
  return nav::Navigation().IsWalkable(point);
}
bool NavMeshSurface2D::CanReach(Vector2 from, Vector2 to) {
  return nav::Navigation().CanReach(from, to);
}
void NavMeshSurface2D::OnEnable() {
  nav::Navigation().Add(this);
}
void NavMeshSurface2D::OnDisable() {
  nav::Navigation().Remove(this);
}

void NavMeshObstacle2D::SetSize(Vector2 size) {
  size_ = size;
  if (isActiveAndEnabled()) nav::Navigation().MarkDirty();
}
Rect NavMeshObstacle2D::box() const {
  // A box collider's world bounds take precedence, and size_ is then ignored.
  if (const auto* box = GetComponent<BoxCollider2D>()) {
    const Bounds b = box->bounds();
    return {b.min().x, b.min().y, b.size.x, b.size.y};
  }
  const Vector3 p = transform()->position();
  const Vector3 s = transform()->lossyScale();
  // Mirrored objects have negative scale, and abs keeps the box's extent positive: size 2 at scale
  // -3 is 6 wide, from p.x - 3 to p.x + 3.
  const float w = size_.x * std::abs(s.x), h = size_.y * std::abs(s.y);
  return {p.x - w / 2, p.y - h / 2, w, h};
}
void NavMeshObstacle2D::OnEnable() {
  nav::Navigation().Add(this);
}
void NavMeshObstacle2D::OnDisable() {
  nav::Navigation().Remove(this);
}

// Only records the target; stopped_ keeps whatever value it had.
void NavMeshAgent2D::SetDestination(Vector2 target) {
  destination_ = target;
  hasDestination_ = true;
}
// Keeps z, since navigation works in x and y only, and drops the velocity from before the jump.
// The destination stays set.
void NavMeshAgent2D::Warp(Vector2 position) {
  const Vector3 p = transform()->position();
  transform()->SetPosition({position.x, position.y, p.z});
  velocity_ = {};
}
// The destination is kept; only the motion ends.
void NavMeshAgent2D::Stop() {
  stopped_ = true;
  velocity_ = {};
}
void NavMeshAgent2D::OnEnable() {
  nav::Navigation().Add(this);
}
void NavMeshAgent2D::OnDisable() {
  nav::Navigation().Remove(this);
  // Cleared so that no old speed is left when the agent is enabled again.
  velocity_ = {};
}

}  // namespace pa
