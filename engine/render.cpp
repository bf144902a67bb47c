// Camera projection, collider bounds and the canvas layout.

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/world.h"

namespace pa {

// Converts between world and screen points for cameras, gives colliders their bounds and fits
// canvases to the screen. The camera conversions share pixelRect, which turns the normalized view
// rectangle into pixels, so each undoes the other while that rectangle and the orthographic size
// are positive. LayoutCanvases takes its scale from Canvas::scaleFactor and works from the current
// screen size, so it has to run again after the screen changes.
Camera* Camera::main() {
  World* w = TheWorldOrNull();
  if (!w) return nullptr;
  for (Component* c : w->components) {
    if (!c) continue;
    auto* cam = dynamic_cast<Camera*>(c);
    if (cam && cam->isActiveAndEnabled() && cam->gameObject()->CompareTag("MainCamera")) return cam;
  }
  return nullptr;
}

// Clamps both edges rather than the width, so a view hanging off the screen is cut: x = -0.25 and
// width 1 on a 900 pixel wide screen give edges 0 and 0.75, a rectangle 675 pixels wide starting
// at 0.
Rect Camera::pixelRect() const {
  const float W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
  const float x0 = std::clamp(rect_.x, 0.0f, 1.0f), y0 = std::clamp(rect_.y, 0.0f, 1.0f);
  const float x1 = std::clamp(rect_.x + rect_.width, 0.0f, 1.0f);
  const float y1 = std::clamp(rect_.y + rect_.height, 0.0f, 1.0f);
  return {x0 * W, y0 * H, (x1 - x0) * W, (y1 - y0) * H};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  const Rect px = pixelRect();
  const Vector3 cam = transform()->position();
  const float halfH = orthographicSize_;
  // The width follows the pixel aspect ratio: half height 5 in a 900 by 1600 rectangle gives
  // 2.8125. An empty rectangle gives 0, and sx then falls back to the left edge instead of
  // dividing by zero.
  const float halfW = px.height > 0 ? halfH * px.width / px.height : 0;
  const float sx = halfW > 0 ? px.x + (world.x - cam.x + halfW) / (2 * halfW) * px.width : px.x;
  const float sy = halfH > 0 ? px.y + (world.y - cam.y + halfH) / (2 * halfH) * px.height : px.y;
  return {sx, sy, world.z - cam.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  const Rect px = pixelRect();
  const Vector3 cam = transform()->position();
  const float halfH = orthographicSize_;
  const float halfW = px.height > 0 ? halfH * px.width / px.height : 0;
  const float wx = px.width > 0 ? cam.x - halfW + (screen.x - px.x) / px.width * 2 * halfW : cam.x;
  const float wy =
      px.height > 0 ? cam.y - halfH + (screen.y - px.y) / px.height * 2 * halfH : cam.y;
  return {wx, wy, cam.z + screen.z};
}

Bounds BoxCollider2D::bounds() const {
  const Transform* t = transform();
  const Vector3 s = t->lossyScale();
  const Vector3 center = t->TransformPoint({offset().x, offset().y, 0});
  return {center, {std::fabs(size_.x * s.x), std::fabs(size_.y * s.y), 0}};
}

Bounds CircleCollider2D::bounds() const {
  const Transform* t = transform();
  const Vector3 s = t->lossyScale();
  // The larger axis decides, so the result stays a circle: radius 0.5 scaled 2 by 3 gives 1.5.
  const float r = radius_ * std::max(std::fabs(s.x), std::fabs(s.y));
  return {t->TransformPoint({offset().x, offset().y, 0}), {2 * r, 2 * r, 0}};
}

float Canvas::scaleFactor() const {
  const float W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
  // The smaller ratio keeps the whole design area on the screen.
  const float s = std::min(W / kDesignWidth, H / kDesignHeight);
  return s > 0 ? s : 1;
}

RectTransform* Graphic::rectTransform() const {
  return dynamic_cast<RectTransform*>(transform());
}

void LayoutCanvases() {
  World& w = TheWorld();
  for (Canvas* c : w.canvases) {
    auto* rt = dynamic_cast<RectTransform*>(c->transform());
    if (!rt || !c->gameObject()->activeInHierarchy()) continue;
    const float s = c->scaleFactor();
    const Vector3 ps = rt->parent() ? rt->parent()->lossyScale() : Vector3::one();
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta({static_cast<float>(w.screen.x) / s, static_cast<float>(w.screen.y) / s});
    // Divides the parent's scale out, so the canvas ends up at s overall: with a parent scale of 2
    // and s = 0.5 the local scale is 0.25.
    rt->SetLocalScale({ps.x != 0 ? s / ps.x : s, ps.y != 0 ? s / ps.y : s, 1});
    rt->SetRotation(Quaternion::identity());
    rt->SetPosition({w.screen.x * 0.5f, w.screen.y * 0.5f, 0});
  }
}

}  // namespace pa
