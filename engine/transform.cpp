// Placement in the world: local values composed up the parent chain. A RectTransform keeps its
// anchored position and derives its local position from the parent's rectangle.

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/world.h"

namespace pa {

using A = ComponentAccess;

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  // The factor turns degrees into half the angle in radians: 90 degrees gives about 0.785, the
  // radians of 45 degrees.
  const float k = Mathf::PI / 360.0f;  // half angles
  const float cx = std::cos(xDeg * k), sx = std::sin(xDeg * k);
  const float cy = std::cos(yDeg * k), sy = std::sin(yDeg * k);
  const float cz = std::cos(zDeg * k), sz = std::sin(zDeg * k);
  // Applied z, then x, then y.
  Quaternion qx{sx, 0, 0, cx}, qy{0, sy, 0, cy}, qz{0, 0, sz, cz};
  // The rightmost factor acts on a vector first. eulerAngles takes the angles apart for this same
  // order, so the two must change together.
  return qy * qx * qz;
}

Vector3 Quaternion::eulerAngles() const {
  const float rad = 180.0f / Mathf::PI;
  const float sinx = 2 * (w * x - y * z);
  // Rounding can push the sine slightly past 1, where asin would return NaN; such values count as
  // straight up or down, 90 degrees with the sine's sign.
  float ex = std::fabs(sinx) >= 1 ? std::copysign(90.0f, sinx) : std::asin(sinx) * rad;
  float ey = std::atan2(2 * (w * y + x * z), 1 - 2 * (x * x + y * y)) * rad;
  float ez = std::atan2(2 * (w * z + x * y), 1 - 2 * (x * x + z * z)) * rad;
  // Negative angles move up by a full turn, so -90 is reported as 270.
  auto wrap = [](float a) { return a < 0 ? a + 360.0f : a; };
  return {wrap(ex), wrap(ey), wrap(ez)};
}

Vector3 Quaternion::operator*(Vector3 v) const {
  // v + 2w(q x v) + 2 q x (q x v)
  const Vector3 q{x, y, z};
  auto cross = [](Vector3 a, Vector3 b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  // Holds for unit quaternions only. A quarter turn about z (z = w = 0.707) on (1,0,0) gives t =
  // (0,1.414,0); then t * w adds (0,1,0), cross(q, t) adds (-1,0,0), and the result is (0,1,0).
  const Vector3 t = cross(q, v) * 2.0f;
  return v + t * w + cross(q, t);
}

Transform::~Transform() = default;

// Where the pivot sits relative to the parent's pivot, before the anchored offset.
static Vector2 AnchorReference(const RectTransform& r) {
  const auto* parent = dynamic_cast<const RectTransform*>(r.parent());
  // Without a rectangle as parent the reference is zero, and the anchored position is the local
  // position itself.
  if (!parent) return {};
  const Rect pr = parent->rect();
  const Vector2 amin = r.anchorMin(), amax = r.anchorMax(), pivot = r.pivot();
  const float x0 = pr.x + pr.width * amin.x, x1 = pr.x + pr.width * amax.x;
  const float y0 = pr.y + pr.height * amin.y, y1 = pr.y + pr.height * amax.y;
  // The pivot also picks the point between the two anchors. For a parent 100 wide with pivot 0.5,
  // pr.x is -50; anchors 0 and 1 span -50 to 50, and a pivot of 0.5 lands on 0.
  return {x0 + (x1 - x0) * pivot.x, y0 + (y1 - y0) * pivot.y};
}

// The size is sizeDelta plus the share of the parent's size between the anchors, worked out up the
// chain on each call. With a parent 200 wide, anchors 0 and 1 and a sizeDelta of -20, the width is
// 180 and, at pivot 0.5, x is -90.
Rect RectTransform::rect() const {
  Vector2 size = sizeDelta_;
  if (const auto* p = dynamic_cast<const RectTransform*>(parent())) {
    const Rect pr = p->rect();
    size.x += pr.width * (anchorMax_.x - anchorMin_.x);
    size.y += pr.height * (anchorMax_.y - anchorMin_.y);
  }
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Rect RectTransform::screenRect() const {
  const Rect r = rect();
  const Vector3 a = TransformPoint({r.x, r.y, 0});
  const Vector3 b = TransformPoint({r.x + r.width, r.y + r.height, 0});
  // A negative scale can swap the two corners, so they are sorted to keep width and height from
  // going negative.
  const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::max(a.x, b.x) - x0, std::max(a.y, b.y) - y0};
}

Vector3 Transform::localPosition() const {
  if (!isRect_) return localPosition_;
  const Vector2 ref = AnchorReference(static_cast<const RectTransform&>(*this));
  return {ref.x + localPosition_.x, ref.y + localPosition_.y, localPosition_.z};
}

// The reverse of localPosition: a rectangle stores only its offset from the anchor reference, so
// it follows when the parent's size changes later.
void Transform::SetLocalPosition(Vector3 p) {
  if (!isRect_) {
    localPosition_ = p;
    return;
  }
  const Vector2 ref = AnchorReference(static_cast<const RectTransform&>(*this));
  localPosition_ = {p.x - ref.x, p.y - ref.y, p.z};
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  // Scale, then rotation, then translation; the parent then applies its own in the same order.
  const Vector3 q = localPosition() + localRotation_ * Vector3::Scale(localScale_, local);
  return parent_ ? parent_->TransformPoint(q) : q;
}

// Undoes TransformPoint from the outside in: the ancestors first, then this transform's
// translation, rotation and scale. An axis scaled to zero has no inverse and yields 0.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  const Vector3 q = parent_ ? parent_->InverseTransformPoint(world) : world;
  const Vector3 r = localRotation_.Inverse() * (q - localPosition());
  auto div = [](float a, float s) { return s != 0 ? a / s : 0.0f; };
  return {div(r.x, localScale_.x), div(r.y, localScale_.y), div(r.z, localScale_.z)};
}

Vector3 Transform::position() const {
  // Goes through the parent's TransformPoint, because a transform's own scale and rotation do not
  // move its own origin.
  return parent_ ? parent_->TransformPoint(localPosition()) : localPosition();
}

void Transform::SetPosition(Vector3 p) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quaternion Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion r) {
  localRotation_ = parent_ ? parent_->rotation().Inverse() * r : r;
}

Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

// The walk starts at this transform, so it counts as its own child; SetParent relies on that to
// refuse a transform as its own parent.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(this)) {
    spdlog::error("engine: \"{}\" cannot become a child of its own descendant", name());
    return;
  }
  GameObject* self = gameObject();
  // The world values must be read before the parent link changes, since they are computed through
  // the old chain.
  const Vector3 worldPos = position();
  const Quaternion worldRot = rotation();
  const Vector3 worldScale = lossyScale();
  // A transform is listed either among its parent's children or among its scene's roots, so it
  // leaves the old list before joining the new one.
  if (parent_)
    std::erase(parent_->children_, this);
  else
    RemoveRoot(self);
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(this);
    SetSceneOfSubtree(self, A::SceneOf(*parent->gameObject()));
  } else {
    AddRoot(self, A::SceneOf(*self));
  }
  // Otherwise the local values stay as they are and the object moves with its new parent.
  if (worldPositionStays) {
    SetRotation(worldRot);
    const Vector3 ps = parent ? parent->lossyScale() : Vector3::one();
    // A world scale of 2 under a parent scaled by 4 becomes 0.5 locally; under a parent scale of 0
    // the world value is kept as the local one.
    auto div = [](float a, float s) { return s != 0 ? a / s : a; };
    localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    SetPosition(worldPos);
  }
  ApplyActive(self, parent ? parent->gameObject()->activeInHierarchy() : true);
}

// Follows names separated by slashes, one level of children per part. The first match at a level
// is final: a later sibling of the same name is not tried if the rest of the path fails. An empty
// path returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : t->children_)
      if (c->gameObject()->name() == part && !A::Destroying(*c->gameObject())) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    t = next;
    // After the last part the view must become empty by hand: npos + 1 wraps to 0, and substr
    // would return the same part again.
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<Transform*>(t);
}

static std::vector<Transform*>& Siblings(Transform* t) {
  if (Transform* p = t->parent()) return A::Children(*p);
  // Roots order within their scene's root list; mirror it through a scratch list.
  static std::vector<Transform*> none;
  return none;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) {
    if (SceneRecord* s = TheWorld().FindScene(A::SceneOf(*gameObject()))) {
      auto it = std::find(s->roots.begin(), s->roots.end(), gameObject());
      return static_cast<int>(it - s->roots.begin());
    }
    return 0;
  }
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) {
    SceneRecord* s = TheWorld().FindScene(A::SceneOf(*gameObject()));
    if (!s) return;
    // Removal comes first, so the index counts among the remaining roots: moving A to 1 in A, B, C
    // gives B, A, C.
    std::erase(s->roots, gameObject());
    index = std::clamp(index, 0, static_cast<int>(s->roots.size()));
    s->roots.insert(s->roots.begin() + index, gameObject());
    return;
  }
  auto& list = Siblings(this);
  std::erase(list, this);
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  // The huge index is clamped to the length of the list, which is its end.
  SetSiblingIndex(1 << 30);
}
void Transform::SetAsFirstSibling() {
  SetSiblingIndex(0);
}

}  // namespace pa
