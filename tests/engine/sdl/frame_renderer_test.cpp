/*
 * Draws small hand-built draw lists and compares pixels of the result with colours worked out
 * beforehand. A test starts from a list with one camera, adds sprites, lights or UI views, passes
 * it to RenderOnce and reads the returned canvas with PixelAt. Probes count rows from the top,
 * while world positions and UI rectangles have y up, so the expected rows are flipped. Views get
 * raw sprite pointers, so each test keeps the sprite's owner in a local until its last render. One
 * test also draws its list through an SDL software renderer and compares the two frames pixel by
 * pixel.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render_test_util.h"

namespace pa::sdl {
namespace {

using testing::FullCamera;
using testing::MakeTestSprite;
using testing::Near;
using testing::RenderOnce;
using testing::SolidTexture;

// Differs from kBlack, so a probe can tell the camera's background from a bar outside its
// viewport.
constexpr Color kSky{0.2f, 0.4f, 0.8f, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kBlack{0, 0, 0, 1};

// 200 x 200 pixels showing 10 world units: 20 pixels a unit, origin in the middle.
DrawList WorldScene() {
  DrawList list;
  list.screen = {200, 200};
  list.cameras.push_back(FullCamera(list.screen, 10, kSky));
  return list;
}

struct SpriteCase {
  const char* name;
  // World units with y up: in WorldScene (1, 1) is 20 pixels right of and 20 above the middle,
  // pixel (120, 80).
  Vector3 position;
  // A negative x mirrors the sprite about its pivot; the cases expect the same two probes from it
  // as from flipX.
  Vector3 scale;
  float turnDegrees;
  bool flipX;
  // Multiplied into the texture, then blended by its alpha. Red at alpha 0.5 over kSky gives 0.5 *
  // 1 + 0.5 * 0.2 = 0.6 red, 0.5 * 0.4 = 0.2 green and 0.5 * 0.8 = 0.4 blue.
  Color tint;
  // Two probes in SDL pixels (y down) and what they must show.
  int x1, y1;
  Color want1;
  int x2, y2;
  Color want2;
};

class WorldSprites : public ::testing::TestWithParam<SpriteCase> {};

// A 2 x 2 unit sprite, left half red and right half blue, pivot in the middle.
TEST_P(WorldSprites, LandWhereTheCameraPutsThem) {
  const SpriteCase& c = GetParam();
  auto sprite = MakeTestSprite(SolidTexture(32, 32, kRed, kBlue), 16);
  DrawList list = WorldScene();
  SpriteView view;
  view.sprite = sprite.get();
  view.position = c.position;
  // A quaternion holds half the turn, hence 360 and not 180 in the conversion to radians. For 90
  // degrees half is about 0.785, so z and w both come to about 0.707.
  float half = c.turnDegrees * 3.14159265f / 360.0f;
  view.rotation = {0, 0, std::sin(half), std::cos(half)};
  view.scale = c.scale;
  view.color = c.tint;
  view.flipX = c.flipX;
  list.sprites.push_back(view);
  auto canvas = RenderOnce(list);
  // Stops here if there is no canvas, since the probes below dereference it.
  ASSERT_TRUE(canvas);
  EXPECT_TRUE(Near(canvas->PixelAt(c.x1, c.y1), c.want1)) << c.name << " first probe";
  EXPECT_TRUE(Near(canvas->PixelAt(c.x2, c.y2), c.want2)) << c.name << " second probe";
}

// The sprite at (1, 1) covers pixels 100..140 across and 60..100 down (y up in the world).
INSTANTIATE_TEST_SUITE_P(
    Cases, WorldSprites,
    ::testing::Values(
        SpriteCase{
            "placed", {1, 1, 0}, {1, 1, 1}, 0, false, {1, 1, 1, 1}, 110, 80, kRed, 130, 80, kBlue},
        SpriteCase{"outside stays sky",
                   {1, 1, 0},
                   {1, 1, 1},
                   0,
                   false,
                   {1, 1, 1, 1},
                   95,
                   80,
                   kSky,
                   120,
                   105,
                   kSky},
        SpriteCase{"tint multiplies",
                   {1, 1, 0},
                   {1, 1, 1},
                   0,
                   false,
                   {0.5f, 1, 1, 1},
                   110,
                   80,
                   {0.5f, 0, 0, 1},
                   130,
                   80,
                   kBlue},
        SpriteCase{"facing flip by scale",
                   {1, 1, 0},
                   {-1, 1, 1},
                   0,
                   false,
                   {1, 1, 1, 1},
                   110,
                   80,
                   kBlue,
                   130,
                   80,
                   kRed},
        SpriteCase{
            "flipX", {1, 1, 0}, {1, 1, 1}, 0, true, {1, 1, 1, 1}, 110, 80, kBlue, 130, 80, kRed},
        SpriteCase{"scaled twice",
                   {0, 0, 0},
                   {2, 2, 1},
                   0,
                   false,
                   {1, 1, 1, 1},
                   65,
                   100,
                   kRed,
                   135,
                   100,
                   kBlue},
        // A quarter turn anticlockwise puts the red (left) half at the bottom.
        SpriteCase{"turned",
                   {0, 0, 0},
                   {1, 1, 1},
                   90,
                   false,
                   {1, 1, 1, 1},
                   100,
                   110,
                   kRed,
                   100,
                   90,
                   kBlue},
        SpriteCase{"half transparent tint",
                   {1, 1, 0},
                   {1, 1, 1},
                   0,
                   false,
                   {1, 1, 1, 0.5f},
                   110,
                   80,
                   {0.6f, 0.2f, 0.4f, 1},
                   60,
                   60,
                   kSky}),
    [](const auto& info) {
      std::string n = info.param.name;
      // GoogleTest takes only letters, digits and underscores in parameter names, so "outside
      // stays sky" becomes "outside_stays_sky". The cast to unsigned char matters because isalnum
      // is undefined for negative char values. Names must still differ after the replacement.
      for (char& ch : n)
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

// Each sprite is one unit, 20 pixels: red covers columns 90..110 and blue, half a unit to the
// right, 100..120. Column 105 is in both and shows the order; 95 and 115 each lie in one only.
TEST(WorldDrawing, LaterSpritesInTheListDrawOnTop) {
  auto red = MakeTestSprite(SolidTexture(16, 16, kRed, kRed), 16);
  auto blue = MakeTestSprite(SolidTexture(16, 16, kBlue, kBlue), 16);
  DrawList list = WorldScene();
  SpriteView a;
  a.sprite = red.get();
  a.scale = {1, 1, 1};
  SpriteView b = a;
  b.sprite = blue.get();
  b.position = {0.5f, 0, 0};
  list.sprites = {a, b};
  auto canvas = RenderOnce(list);
  EXPECT_TRUE(Near(canvas->PixelAt(95, 100), kRed));
  EXPECT_TRUE(Near(canvas->PixelAt(105, 100), kBlue));  // the overlap belongs to the later one
  // The same views in the other order: only the overlap may change hands, which shows that list
  // position decides and not where a sprite stands.
  std::swap(list.sprites[0], list.sprites[1]);
  canvas = RenderOnce(list);
  EXPECT_TRUE(Near(canvas->PixelAt(105, 100), kRed));
  EXPECT_TRUE(Near(canvas->PixelAt(115, 100), kBlue));
}

// A 1536 x 2048 screen is wider than the 9:16 design: the viewport keeps 75 % of the width in
// the middle and leaves black bars at the sides, which nothing in the world draws over.
TEST(WorldDrawing, BarsOutsideTheViewportStayBlack) {
  auto red = MakeTestSprite(SolidTexture(16, 16, kRed, kRed), 1);  // far wider than the screen
  DrawList list;
  list.screen = {1536, 2048};
  CameraView camera = FullCamera(list.screen, 16, kSky);
  // The same area twice, as fractions of the screen and in pixels, and the two must agree: 2048 *
  // 9 / 16 = 1152 pixels is 0.75 of 1536, and the 384 left over make two bars of 192, or 0.125
  // each.
  camera.viewport = {0.125f, 0, 0.75f, 1};
  camera.pixelRect = {192, 0, 1152, 2048};
  list.cameras.push_back(camera);
  auto canvas = RenderOnce(list);
  // Both sides of each edge are probed: 191 is the last column of the left bar and 192 the first
  // of the viewport; 1343 is the viewport's last, as 192 + 1152 = 1344 starts the right bar.
  for (int x : {0, 100, 191, 1344, 1500, 1535}) {
    EXPECT_TRUE(Near(canvas->PixelAt(x, 1024), kBlack)) << "bar at x " << x;
  }
  for (int x : {192, 768, 1343})
    EXPECT_TRUE(Near(canvas->PixelAt(x, 1024), kSky)) << x;

  // The first render proved the background stops at the bars; this one proves that a sprite
  // reaching past them is cut off there too.
  SpriteView huge;
  huge.sprite = red.get();
  huge.scale = {1, 1, 1};
  list.sprites.push_back(huge);
  canvas = RenderOnce(list);
  EXPECT_TRUE(Near(canvas->PixelAt(100, 1024), kBlack));
  EXPECT_TRUE(Near(canvas->PixelAt(768, 1024), kRed));
  EXPECT_TRUE(Near(canvas->PixelAt(1400, 1024), kBlack));
}

TEST(WorldDrawing, LightsAddAGlowThatFadesByTheirRange) {
  DrawList list = WorldScene();
  // An equal grey, 51 of 255 in each channel, leaves room to brighten and makes a difference
  // between channels the light's doing. On kSky the blue would already lead.
  list.cameras[0].background = {0.2f, 0.2f, 0.2f, 1};
  auto dark = RenderOnce(list);
  LightView light;
  light.position = {0, 0, 0};
  light.range = 2;  // 40 pixels
  light.color = {1, 0.8f, 0.2f, 1};
  list.lights.push_back(light);
  auto lit = RenderOnce(list);
  auto centre = testing::Split(lit->PixelAt(100, 100));
  auto before = testing::Split(dark->PixelAt(100, 100));
  EXPECT_GT(centre.r, before.r + 40);
  EXPECT_GT(centre.g, before.g + 30);
  EXPECT_GE(centre.r, centre.b);  // tinted by the light's colour
  // Row 150 is 50 pixels below the light, past its 40-pixel range, so the background must be back.
  EXPECT_TRUE(Near(lit->PixelAt(100, 150), {0.2f, 0.2f, 0.2f, 1}, 2)) << "beyond its range";
}

// The software path's shortcuts draw what SDL's blending does: an opaque sprite under a steady
// tint (its colour multiplied in once, copied unblended) and a light's glow added straight into
// the canvas's pixels, against the same frame from a renderer that blends its textures.
TEST(WorldDrawing, TintedGroundAndGlowsDrawAsBlendedCopiesDo) {
  DrawList list = WorldScene();
  // These fractions are whole bytes, 204, 102 and 51, which the exact expectations at the end
  // build on.
  constexpr Color kClay{0.8f, 0.4f, 0.2f, 1};
  auto ground = MakeTestSprite(SolidTexture(16, 16, kClay, kClay), 4);  // 80 pixels: scaled
  SpriteView view;
  view.sprite = ground.get();
  view.scale = {1, 1, 1};
  view.color = {0.5f, 0.75f, 1, 1};
  list.sprites.push_back(view);
  LightView light;
  light.range = 1;  // 20 pixels round the middle
  light.color = {1, 0.8f, 0.2f, 1};
  light.intensity = 3;  // bright enough to reach 255 in the middle
  list.lights.push_back(light);
  auto canvas = RenderOnce(list);
  ASSERT_TRUE(canvas);

  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 200, 200, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_TRUE(surface);
  // The renderer draws into the surface's own pixels, so the surface must outlive it; they are
  // released in that order below.
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  ASSERT_TRUE(sdl);
  {
    // The inner block ends this FrameRenderer's life before the SDL renderer it was given is
    // destroyed.
    FrameRenderer blended(sdl, testing::TestFonts());
    FrameSnapshot snapshot;
    snapshot.CopyFrom(list);
    blended.Render(snapshot);
    // SDL may queue drawing commands; without the flush the surface could be read before they have
    // run.
    SDL_RenderFlush(sdl);
  }
  int differing = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) {
      Uint8 r, g, b, a;
      // Rows are stepped by pitch, which counts bytes and may be more than 200 * 4.
      SDL_GetRGBA(*reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                                   y * surface->pitch + x * 4),
                  surface->format, &r, &g, &b, &a);
      auto p = testing::Split(canvas->PixelAt(x, y));
      // Alpha is left out of the comparison. Counting the mismatches gives one failure at the end
      // instead of up to 40000.
      if (p.r != r || p.g != g || p.b != b) ++differing;
    }
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
  EXPECT_EQ(differing, 0);
  // Outside the glow the ground is its colour times the tint, as SDL multiplies them.
  auto ground00 = testing::Split(canvas->PixelAt(65, 65));
  // A tint of 0.5 becomes 128 and 0.75 becomes 191; the integer division drops the fraction, so
  // red is 102 and green 76. Blue has a tint of 1 and stays 51. Pixel (65, 65) is on the ground,
  // which starts at 60, but about 49 pixels from the light, whose range is 20.
  EXPECT_EQ(ground00.r, 204 * 128 / 255);
  EXPECT_EQ(ground00.g, 102 * 191 / 255);
  EXPECT_EQ(ground00.b, 51);
  auto middle = testing::Split(canvas->PixelAt(100, 100));
  EXPECT_EQ(middle.r, 255) << "the glow brightens the ground under it, held at 255";
}

DrawList UiScene() {
  DrawList list;
  list.screen = {400, 300};
  // A black background lets the UI tests read kBlack where an image was left unfilled or clipped
  // away.
  list.cameras.push_back(FullCamera(list.screen, 10, kBlack));
  return list;
}

// The box spans columns 100..300. Origin 0 fills from the left or the bottom and, for a horizontal
// fill, 1 from the right.
UiView Gauge(float fill, Image::FillMethod method, int origin) {
  UiView v;
  v.kind = UiView::Kind::Image;
  v.screenRect = {100, 100, 200, 40};  // origin at the lower left: SDL rows 160..200
  v.color = {0, 1, 0, 1};
  v.imageType = Image::Type::Filled;
  v.fillMethod = method;
  v.fillOrigin = origin;
  v.fillAmount = fill;
  return v;
}

struct GaugeCase {
  const char* name;
  float fill;
  Image::FillMethod method;
  int origin;
  // Without a sprite the view keeps its default and the fill must still appear in the plain
  // colour, at the same probes.
  bool withSprite;
  int filledX, filledY, emptyX, emptyY;
};

class Gauges : public ::testing::TestWithParam<GaugeCase> {};

TEST_P(Gauges, FillTheirShareOfTheBox) {
  const GaugeCase& c = GetParam();
  // White leaves the view's green unchanged, so cases with and without a sprite expect the same
  // colour.
  auto white = MakeTestSprite(SolidTexture(8, 8, {1, 1, 1, 1}, {1, 1, 1, 1}), 100);
  DrawList list = UiScene();
  UiView v = Gauge(c.fill, c.method, c.origin);
  if (c.withSprite) v.sprite = white.get();
  list.ui.push_back(v);
  auto canvas = RenderOnce(list);
  EXPECT_TRUE(Near(canvas->PixelAt(c.filledX, c.filledY), {0, 1, 0, 1})) << c.name;
  EXPECT_TRUE(Near(canvas->PixelAt(c.emptyX, c.emptyY), kBlack)) << c.name;
}

// Probes sit 5 columns or 10 rows either side of the fill's edge. A quarter of 200 columns ends at
// 100 + 50 = 150, hence 145 and 155; half of the 40 rows from the bottom ends at row 180, hence
// 190 and 170. The full gauge has no empty part, so its second probe, 303, lies outside the box.
INSTANTIATE_TEST_SUITE_P(
    Cases, Gauges,
    ::testing::Values(
        GaugeCase{"half_from_left", 0.5f, Image::FillMethod::Horizontal, 0, true, 195, 180, 205,
                  180},
        GaugeCase{"half_from_left_plain", 0.5f, Image::FillMethod::Horizontal, 0, false, 195, 180,
                  205, 180},
        GaugeCase{"half_from_right", 0.5f, Image::FillMethod::Horizontal, 1, true, 205, 180, 195,
                  180},
        GaugeCase{"quarter", 0.25f, Image::FillMethod::Horizontal, 0, true, 145, 180, 155, 180},
        GaugeCase{"half_from_bottom", 0.5f, Image::FillMethod::Vertical, 0, true, 200, 190, 200,
                  170},
        GaugeCase{"full", 1.0f, Image::FillMethod::Horizontal, 0, true, 298, 180, 303, 180}),
    [](const auto& info) { return std::string(info.param.name); });

// The image covers the whole screen, so black can only come from the clip. Column 200 is right of
// it and row 100 above it. Were the clip's y not flipped, it would cover rows 50..150 and the
// probes at rows 200 and 100 in column 100 would swap results.
TEST(UiDrawing, ClippingKeepsListContentInsideItsMask) {
  DrawList list = UiScene();
  UiView v;
  v.kind = UiView::Kind::Image;
  v.screenRect = {0, 0, 400, 300};
  v.color = {1, 1, 0, 1};
  v.clipped = true;
  v.clipRect = {50, 50, 100, 100};  // SDL rows 150..250
  list.ui.push_back(v);
  auto canvas = RenderOnce(list);
  EXPECT_TRUE(Near(canvas->PixelAt(100, 200), {1, 1, 0, 1}));
  EXPECT_TRUE(Near(canvas->PixelAt(200, 200), kBlack));
  EXPECT_TRUE(Near(canvas->PixelAt(100, 100), kBlack));
}

TEST(UiDrawing, CanvasGroupAlphaArrivesInTheColour) {
  DrawList list = UiScene();
  UiView v;
  v.kind = UiView::Kind::Image;
  v.screenRect = {0, 0, 400, 300};
  // The group's alpha is expected to be in the view's colour already: white at 0.5 over black
  // gives mid grey.
  v.color = {1, 1, 1, 0.5f};
  list.ui.push_back(v);
  auto canvas = RenderOnce(list);
  EXPECT_TRUE(Near(canvas->PixelAt(200, 150), {0.5f, 0.5f, 0.5f, 1}, 3));
}

TEST(UiDrawing, UiDrawsOverTheWorldAndTheBars) {
  auto red = MakeTestSprite(SolidTexture(16, 16, kRed, kRed), 1);
  DrawList list = UiScene();
  // Limits the world to columns 100..300, so column 20 lies outside the viewport and column 150
  // inside it.
  list.cameras[0].pixelRect = {100, 0, 200, 300};
  SpriteView s;
  s.sprite = red.get();
  s.scale = {1, 1, 1};
  list.sprites.push_back(s);
  UiView v;
  v.kind = UiView::Kind::Image;
  // Measured from the bottom, so the strip takes SDL rows 280..300 across the full width. Row 290
  // is probed both over the red sprite and over the bar; row 150 shows the world still drawn above
  // the strip.
  v.screenRect = {0, 0, 400, 20};
  v.color = kBlue;
  list.ui.push_back(v);
  auto canvas = RenderOnce(list);
  EXPECT_TRUE(Near(canvas->PixelAt(150, 290), kBlue));
  EXPECT_TRUE(Near(canvas->PixelAt(20, 290), kBlue));
  EXPECT_TRUE(Near(canvas->PixelAt(150, 150), kRed));
}

}  // namespace
}  // namespace pa::sdl
