#pragma once

// One frame's drawing, flattened from the live objects in draw order. The runtime rebuilds it
// in step 8 into the same vectors, so steady frames do not allocate.

#include <string_view>
#include <vector>

#include "platform/engine.h"

namespace pa {

struct CameraView {
  Vector3 position;
  float orthographicSize = 5;
  Rect viewport;   // normalised
  Rect pixelRect;  // screen pixels, origin lower left
  Color background;
  float depth = 0;
};

struct LightView {
  Vector3 position;
  Light::Type type = Light::Type::Point;
  float range = 0;
  float intensity = 1;
  Color color;
};

// A world sprite in ascending sorting order (creation order within one order).
struct SpriteView {
  const Sprite* sprite = nullptr;
  Vector3 position;  // world position of the pivot
  Quaternion rotation;
  Vector3 scale;  // lossy scale; a negative x mirrors
  Color color;
  bool flipX = false;
  bool flipY = false;
  int sortingOrder = 0;
};

// A UI graphic in draw order (canvas sorting order, then hierarchy order).
struct UiView {
  enum class Kind { Image, Text };
  Kind kind = Kind::Image;
  Rect screenRect;  // pixels, origin lower left
  Color color;      // alpha already multiplied by the canvas groups above
  bool clipped = false;
  Rect clipRect;  // pixels, when clipped
  // Images
  const Sprite* sprite = nullptr;  // null: a plain rectangle of `color`
  Image::Type imageType = Image::Type::Simple;
  Image::FillMethod fillMethod = Image::FillMethod::Horizontal;
  int fillOrigin = 0;
  float fillAmount = 1;
  bool preserveAspect = false;
  // Texts
  std::string_view text;  // valid until the next frame's logic runs
  float fontPixels = 0;   // font size in screen pixels
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool bold = false;
  Color outlineColor = Color::clear();  // alpha already multiplied; clear: no outline
  float outlinePixels = 0;              // width of the ring, screen pixels
};

struct DrawList {
  Vector2Int screen;
  std::vector<CameraView> cameras;  // ascending depth
  std::vector<LightView> lights;
  std::vector<SpriteView> sprites;
  std::vector<UiView> ui;

  void Clear() {
    cameras.clear();
    lights.clear();
    sprites.clear();
    ui.clear();
  }
};

// Fills `out` from every loaded scene.
void BuildDrawList(DrawList& out);

}  // namespace pa
