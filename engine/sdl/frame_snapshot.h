#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/draw_list.h"

namespace pa::sdl {

// A sprite as drawn: the texture is held, so a frame kept for a later screenshot stays valid
// whatever the game destroys in between.
struct SpriteImage {
  std::shared_ptr<const Texture> texture;
  Rect rect;
  Vector2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;

  explicit operator bool() const { return static_cast<bool>(texture); }
};

struct WorldSprite {
  SpriteImage image;
  Vector3 position;
  Quaternion rotation;
  Vector3 scale{1, 1, 1};
  Color color;
  bool flipX = false;
  bool flipY = false;
};

struct UiGraphic {
  UiView view;  // `view.text` and `view.sprite` are not used: see below
  SpriteImage image;
  std::size_t textBegin = 0, textLength = 0;
};

// One frame, copied out of the engine's draw list in draw order.
struct FrameSnapshot {
  Vector2Int screen;
  std::vector<CameraView> cameras;
  std::vector<LightView> lights;
  std::vector<WorldSprite> sprites;
  std::vector<UiGraphic> ui;
  std::string texts;
  // What the input method is composing, drawn over the screen's lower part; empty when none.
  std::string composition;
  bool valid = false;

  void CopyFrom(const DrawList& list);
  std::string_view TextOf(const UiGraphic& g) const {
    return std::string_view(texts).substr(g.textBegin, g.textLength);
  }
};

}  // namespace pa::sdl
