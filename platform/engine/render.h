#pragma once

// What the world shows: sprites, the orthographic camera, lights, and 2D colliders' bounds.

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/resources.h"

namespace pa {

class SpriteRenderer : public Component {
 public:
  SpriteRenderer() : Component(false) {}
  const SpriteRef& sprite() const { return sprite_; }
  void SetSprite(SpriteRef s) { sprite_ = std::move(s); }
  // Multiplies the sprite's pixels.
  Color color() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  bool flipX() const { return flipX_; }
  void SetFlipX(bool f) { flipX_ = f; }
  bool flipY() const { return flipY_; }
  void SetFlipY(bool f) { flipY_ = f; }
  // Higher orders draw on top; equal orders draw in creation order.
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int o) { sortingOrder_ = o; }

 private:
  SpriteRef sprite_;
  Color color_;
  bool flipX_ = false;
  bool flipY_ = false;
  int sortingOrder_ = 0;
};

// Orthographic camera looking down -z. The main camera is the first enabled camera on an
// active object tagged "MainCamera".
class Camera : public Component {
 public:
  Camera() : Component(false) {}
  static Camera* main();

  // Half the visible height in world units.
  float orthographicSize() const { return orthographicSize_; }
  void SetOrthographicSize(float s) { orthographicSize_ = s; }
  // Normalised viewport on the screen: (0, 0, 1, 1) is the whole screen.
  Rect rect() const { return rect_; }
  void SetRect(Rect r) { rect_ = r; }
  Color backgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(Color c) { backgroundColor_ = c; }
  // Cameras draw in ascending depth.
  float depth() const { return depth_; }
  void SetDepth(float d) { depth_ = d; }

  // The viewport in screen pixels.
  Rect pixelRect() const;
  // Screen pixels (origin lower left); z is the distance in front of the camera.
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;

 private:
  float orthographicSize_ = 5;
  Rect rect_{0, 0, 1, 1};
  Color backgroundColor_{0.19f, 0.3f, 0.47f, 1};
  float depth_ = 0;
};

class Light : public Component {
 public:
  enum class Type { Point, Spot, Directional };

  Light() : Component(false) {}
  Type type() const { return type_; }
  void SetType(Type t) { type_ = t; }
  // World units.
  float range() const { return range_; }
  void SetRange(float r) { range_ = r; }
  float intensity() const { return intensity_; }
  void SetIntensity(float i) { intensity_ = i; }
  Color color() const { return color_; }
  void SetColor(Color c) { color_ = c; }

 private:
  Type type_ = Type::Point;
  float range_ = 10;
  float intensity_ = 1;
  Color color_;
};

class Collider2D : public Component {
 public:
  Vector2 offset() const { return offset_; }
  void SetOffset(Vector2 o) { offset_ = o; }
  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool t) { isTrigger_ = t; }
  // World-space box around the collider (scaled by the transform).
  virtual Bounds bounds() const = 0;

 protected:
  Collider2D() : Component(false) {}

 private:
  Vector2 offset_;
  bool isTrigger_ = false;
};

class BoxCollider2D : public Collider2D {
 public:
  Vector2 size() const { return size_; }
  void SetSize(Vector2 s) { size_ = s; }
  Bounds bounds() const override;

 private:
  Vector2 size_{1, 1};
};

class CircleCollider2D : public Collider2D {
 public:
  float radius() const { return radius_; }
  void SetRadius(float r) { radius_ = r; }
  Bounds bounds() const override;

 private:
  float radius_ = 0.5f;
};

}  // namespace pa
