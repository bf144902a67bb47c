/*
 * Shared helpers for the rendering tests: they build textures, sprites and a camera with round
 * numbers, render a draw list, and compare pixels. RenderOnce ties them together by making a
 * canvas of the list's screen size with the shared test fonts and drawing a snapshot of the list
 * on it. Its pixels then go through Split and Near.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/sdl/font_locator.h"
#include "engine/sdl/software_canvas.h"
#include "engine/sdl/text_renderer.h"

namespace pa::sdl::testing {

inline std::shared_ptr<FontSet> TestFonts() {
  // The initialiser runs once per process, so the font is searched for and opened a single time.
  // If that fails, the first caller's test reports it and later callers get the same null pointer.
  static std::shared_ptr<FontSet> fonts = [] {
    std::string error;
    std::string path = FindJapaneseFont("", error);
    EXPECT_FALSE(path.empty()) << error;
    auto set = path.empty() ? nullptr : FontSet::Open(path, error);
    EXPECT_TRUE(set) << error;
    return set;
  }();
  return fonts;
}

// A texture of one colour, or of two halves (left, right) when `right` is given.
inline std::shared_ptr<Texture> SolidTexture(int w, int h, Color left, Color right) {
  auto t = std::make_shared<Texture>("test", w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // With an odd width the extra column goes to the right half. Channels must lie in 0..1, and
      // the casts below cut off fractions: 0.5 becomes 127.
      Color c = x < w / 2 ? left : right;
      std::uint8_t* p = t->PixelAt(x, y);
      p[0] = static_cast<std::uint8_t>(c.r * 255);
      p[1] = static_cast<std::uint8_t>(c.g * 255);
      p[2] = static_cast<std::uint8_t>(c.b * 255);
      p[3] = static_cast<std::uint8_t>(c.a * 255);
    }
  }
  return t;
}

inline std::shared_ptr<Sprite> MakeTestSprite(std::shared_ptr<const Texture> texture, float ppu) {
  auto s = std::make_shared<Sprite>();
  s->name = texture->name;
  s->rect = {0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)};
  // The move comes last because the name and the rectangle are read through this pointer first.
  s->texture = std::move(texture);
  s->pixelsPerUnit = ppu;
  return s;
}

// A full-screen camera at the origin: `unitsHigh` world units fill the screen height.
inline CameraView FullCamera(Vector2Int screen, float unitsHigh, Color background) {
  CameraView c;
  c.position = {0, 0, -10};
  // The orthographic size is half the visible height: 10 units on 200 rows gives 5, and 20 pixels
  // a unit.
  c.orthographicSize = unitsHigh / 2;
  c.viewport = {0, 0, 1, 1};
  c.pixelRect = {0, 0, static_cast<float>(screen.x), static_cast<float>(screen.y)};
  c.background = background;
  return c;
}

struct Rgba {
  int r, g, b, a;
};
// Red is in the highest byte and alpha in the lowest: 0x336699FF gives 51, 102, 153, 255.
inline Rgba Split(std::uint32_t p) {
  return {static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 255),
          static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
}

// Near a colour within `tolerance` per channel (alpha ignored: the picture is opaque).
inline ::testing::AssertionResult Near(std::uint32_t pixel, Color want, int tolerance = 6) {
  Rgba p = Split(pixel);
  // Adding 0.5 rounds to the nearest value, so 0.5 is wanted as 128, one more than SolidTexture
  // stores. The tolerance absorbs such differences.
  int r = static_cast<int>(want.r * 255 + 0.5f), g = static_cast<int>(want.g * 255 + 0.5f),
      b = static_cast<int>(want.b * 255 + 0.5f);
  if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
      std::abs(p.b - b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b
                                       << ") wanted (" << r << ", " << g << ", " << b << ")";
}

// Renders a frame on a fresh software canvas.
inline std::unique_ptr<SoftwareCanvas> RenderOnce(const DrawList& list) {
  std::string error;
  auto canvas = SoftwareCanvas::Make(list.screen, TestFonts(), error);
  EXPECT_TRUE(canvas) << error;
  FrameSnapshot snapshot;
  snapshot.CopyFrom(list);
  // A canvas that could not be made fails the test without being dereferenced, and null is
  // returned to the caller.
  EXPECT_TRUE(canvas && canvas->Render(snapshot, error)) << error;
  return canvas;
}

}  // namespace pa::sdl::testing
