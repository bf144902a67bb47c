/*
 * Paints shapes onto small images in memory and reads single pixels back to check coverage,
 * outlines, gradients, soft edges, glow and the trimming of sprites. The shape cases all run
 * through one parameterised test, while the other tests paint a scene of their own. Each test
 * creates the images it reads, so their order does not matter. Values that depend on blending or
 * rounding are compared with a margin.
 */
#include "content/art/painter.h"

#include <gtest/gtest.h>

#include "content/art/shape.h"
#include "content/art/sheet.h"

namespace pa::art {
namespace {

int Alpha(const Image& img, int x, int y) {
  return img.Pixel(x, y)[3];
}
int Red(const Image& img, int x, int y) {
  return img.Pixel(x, y)[0];
}

// The inside point must be fully covered and the outside point fully clear, so keep both away from
// the rim, where alpha lies in between.
struct ShapeCase {
  const char* name;
  Shape shape;
  Point inside, outside;
};

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, CoverInsideNotOutsideAndBlendTheEdge) {
  const ShapeCase& c = GetParam();
  Image img(64, 64);
  Painter(img).Fill(c.shape, Rgb(0xff0000));
  EXPECT_EQ(Alpha(img, static_cast<int>(c.inside.x), static_cast<int>(c.inside.y)), 255) << c.name;
  EXPECT_EQ(Alpha(img, static_cast<int>(c.outside.x), static_cast<int>(c.outside.y)), 0) << c.name;
  // Somewhere on the rim a pixel is only partly covered: the edge is anti-aliased.
  int partial = 0;
  // Each pixel with alpha from 1 to 254 adds one, and at least five are required, so a stray pixel
  // does not pass for a smooth edge.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      partial += Alpha(img, x, y) > 0 && Alpha(img, x, y) < 255;
  EXPECT_GT(partial, 4) << c.name;
}

// The two polygons list the same corners in opposite order. The round_rect outside point (11, 11)
// lies within the rectangle but beyond the rounded corner, whose centre is (18, 18) with radius 8.
// The names become part of the test names, so use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Shapes,
    ::testing::Values(
        ShapeCase{"circle", Circle({32, 32}, 20), {32, 32}, {32, 5}},
        ShapeCase{"ellipse", Ellipse({32, 32}, 25, 10), {50, 32}, {32, 20}},
        ShapeCase{"round_rect", RoundRect(10, 10, 44, 30, 8), {32, 25}, {11, 11}},
        ShapeCase{
            "polygon_either_winding", Polygon({{10, 50}, {54, 50}, {32, 10}}), {32, 40}, {12, 12}},
        ShapeCase{"polygon_reversed", Polygon({{32, 10}, {54, 50}, {10, 50}}), {32, 40}, {12, 12}},
        ShapeCase{"line", Line({10, 10}, {54, 54}, 8), {32, 32}, {10, 54}},
        ShapeCase{"ring", Ring({32, 32}, 20, 6), {52, 32}, {32, 32}},
        ShapeCase{
            "subtract", Subtract(Circle({32, 32}, 24), Circle({32, 32}, 10)), {32, 50}, {32, 32}},
        ShapeCase{"intersect",
                  Intersect(Circle({24, 32}, 16), Circle({40, 32}, 16)),
                  {32, 32},
                  {12, 32}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Painter, OutlineSitsOutsideTheFill) {
  Image img(64, 64);
  Painter(img).FillOutlined(Circle({32, 32}, 16), Rgb(0xff0000), Rgb(0x000000), 4);
  // The fill reaches 16 pixels from the centre and the rim 4 more, so 18 pixels up is ink and 23
  // is past the outer edge at 20.
  EXPECT_EQ(Red(img, 32, 32), 255);
  EXPECT_EQ(Red(img, 32, 32 - 18), 0);  // inside the 4-pixel rim: ink
  EXPECT_EQ(Alpha(img, 32, 32 - 18), 255);
  EXPECT_EQ(Alpha(img, 32, 32 - 23), 0);
}

TEST(Painter, GradientsRunFromStopToStop) {
  Image img(100, 10);
  Painter(img).Fill(RoundRect(0, 0, 100, 10, 0),
                    Paint::Linear({0, 0}, Rgb(0x000000), {100, 0}, Rgb(0xff0000)));
  EXPECT_LT(Red(img, 1, 5), 10);
  // Half way along the 100 pixels the red is half of 255, about 128.
  EXPECT_NEAR(Red(img, 50, 5), 128, 4);
  EXPECT_GT(Red(img, 98, 5), 245);
  Image radial(100, 100);
  Painter(radial).Fill(RoundRect(0, 0, 100, 100, 0),
                       Paint::Radial({50, 50}, 40, Rgb(0xff0000), Rgb(0x000000)));
  EXPECT_GT(Red(radial, 50, 50), 245);
  // This pixel is 45 from the centre, past the radius of 40, where the last colour must hold.
  EXPECT_LT(Red(radial, 95, 50), 5);
}

TEST(Painter, SoftShapesFadeOutOverTheirSoftness) {
  Image img(100, 20);
  Painter(img).Soft(RoundRect(0, 0, 40, 20, 0), Rgb(0x000000), 20);
  // Row 10 is only 10 pixels from the top and bottom edges, less than the softness of 20, yet
  // fully opaque: the fade lies outside the shape. It starts at x = 40, and by 70 nothing may be
  // left.
  EXPECT_EQ(Alpha(img, 20, 10), 255);
  int a1 = Alpha(img, 45, 10), a2 = Alpha(img, 52, 10), a3 = Alpha(img, 59, 10);
  EXPECT_GT(a1, a2);
  EXPECT_GT(a2, a3);
  EXPECT_EQ(Alpha(img, 70, 10), 0);
}

TEST(Painter, GlowAddsLightAndOverCovers) {
  Image img(10, 10);
  Painter p(img);
  p.Fill(RoundRect(0, 0, 10, 10, 0), Rgb(0x404040));
  p.Glow(RoundRect(0, 0, 10, 10, 0), Rgb(0x404040), 1);
  // Glow sums the channels, 0x40 + 0x40 = 0x80. The half-transparent white then lands midway
  // between 0x80 and 0xff, about 191.
  EXPECT_NEAR(Red(img, 5, 5), 0x80, 2);
  p.Fill(RoundRect(0, 0, 10, 10, 0), Rgb(0xffffff, 0.5f));
  EXPECT_NEAR(Red(img, 5, 5), (0x80 + 0xff) / 2, 2);
}

TEST(Painter, ShapesOffTheImageAreCutNotCrashing) {
  Image img(16, 16);
  Painter p(img);
  p.Fill(Circle({-100, -100}, 50), Rgb(0xff0000));
  // The first circle misses the image entirely, while this one covers all of it and reaches far
  // beyond. The polygon without points must then leave the green untouched.
  p.Fill(Circle({200, 8}, 300), Rgb(0x00ff00));
  p.Soft(Polygon({}), Rgb(0x0000ff), 5);
  EXPECT_EQ(img.Pixel(8, 8)[1], 255);
}

}  // namespace
}  // namespace pa::art

namespace pa::art {
namespace {

TEST(Trimming, CutsEmptyMarginsAndKeepsThePivotOnItsPixel) {
  ArtSprite s{"dot", Image(100, 80), {50, 40}, 128};
  Painter(s.image).Fill(RoundRect(60, 10, 20, 30, 0), Rgb(0xff0000));
  ArtSprite t = Trimmed(s);
  EXPECT_EQ(t.image.Width(), 20);
  EXPECT_EQ(t.image.Height(), 30);
  // The cut removes 60 columns on the left and 10 rows on top, so the pivot (50, 40) becomes (-10,
  // 30). It may lie outside the trimmed image.
  EXPECT_FLOAT_EQ(t.pivot.x, 50 - 60);
  EXPECT_FLOAT_EQ(t.pivot.y, 40 - 10);
  EXPECT_EQ(t.image.Pixel(0, 0)[0], 255);
  ArtSprite empty{"none", Image(16, 16), {8, 8}, 128};
  // A picture without ink shrinks to one pixel, not to a width of zero.
  EXPECT_EQ(Trimmed(empty).image.Width(), 1);
  // Nine-sliced pieces keep their edges.
  ArtSprite sliced = s;
  // A single non-zero border is enough to keep the full width of 100.
  sliced.border[0] = 10;
  EXPECT_EQ(Trimmed(sliced).image.Width(), 100);
}

}  // namespace
}  // namespace pa::art
