#include "engine/sdl/pixel_blend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pa::sdl {
namespace {

using Pixel = std::array<Uint8, 4>;  // R, G, B, A

// `row` drawn by SDL over `under` (one row, RGBA32 both), blended or added, with SDL's colour
// and alpha modulation from `tint`.
std::vector<Pixel> SdlDraws(const std::vector<Pixel>& row, const std::vector<Pixel>& under,
                            SDL_BlendMode mode, SDL_Color tint) {
  const int n = static_cast<int>(row.size());
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, n, 1, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, n, 1, 32, SDL_PIXELFORMAT_RGBA32);
  EXPECT_TRUE(src && dst);
  std::memcpy(src->pixels, row.data(), n * 4);
  std::memcpy(dst->pixels, under.data(), n * 4);
  SDL_SetSurfaceBlendMode(src, mode);
  SDL_SetSurfaceColorMod(src, tint.r, tint.g, tint.b);
  SDL_SetSurfaceAlphaMod(src, tint.a);
  EXPECT_EQ(SDL_BlitSurface(src, nullptr, dst, nullptr), 0) << SDL_GetError();
  std::vector<Pixel> out(n);
  std::memcpy(out.data(), dst->pixels, n * 4);
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
  return out;
}

constexpr SDL_Color kWhite{255, 255, 255, 255};

struct BlendCase {
  const char* name;
  SDL_Color tint;
};

class Blending : public ::testing::TestWithParam<BlendCase> {};

// A row of every kind of pixel the blender takes a shortcut for (four clear, four opaque) and
// of edges at every strength, with a tail shorter than four.
TEST_P(Blending, MatchesSdlsBlendWithinARounding) {
  const BlendCase& c = GetParam();
  std::vector<Pixel> row, under;
  const Uint8 alphas[] = {0, 0, 0, 0, 255, 255, 255, 255, 1, 64, 127, 128, 200, 254, 255, 0, 90};
  for (size_t i = 0; i < std::size(alphas); ++i) {
    row.push_back({static_cast<Uint8>(250 - i * 13), static_cast<Uint8>(i * 15),
                   static_cast<Uint8>(i % 2 ? 255 : 0), alphas[i]});
    under.push_back({static_cast<Uint8>(i * 11), 200, static_cast<Uint8>(255 - i * 7), 255});
  }
  const std::vector<Pixel> want = SdlDraws(row, under, SDL_BLENDMODE_BLEND, c.tint);
  std::vector<Pixel> premultiplied = row, got = under;
  Premultiply(premultiplied[0].data(), premultiplied.size());
  BlendOver(got[0].data(), premultiplied[0].data(), static_cast<int>(got.size()), c.tint);
  for (size_t i = 0; i < row.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      // SDL's own blitters round differently from each other (a shift of 8 without a tint,
      // which comes out up to two steps dark; dropping fractions with one): within two steps.
      EXPECT_LE(std::abs(got[i][k] - want[i][k]), 2)
          << c.name << ": pixel " << i << " (alpha " << int(alphas[i]) << ") channel " << k << ": "
          << int(got[i][k]) << " against SDL's " << int(want[i][k]);
    }
    if (alphas[i] == 0) {
      EXPECT_EQ(got[i], under[i]) << c.name << ": a clear pixel changes nothing";
    }
    const bool untinted = c.tint.r == 255 && c.tint.g == 255 && c.tint.b == 255 && c.tint.a == 255;
    if (alphas[i] == 255 && untinted) {
      EXPECT_EQ(got[i], row[i]) << c.name << ": an opaque pixel is copied";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SdlBlend, Blending,
                         ::testing::Values(BlendCase{"untinted", kWhite},
                                           BlendCase{"tinted", {255, 128, 40, 255}},
                                           BlendCase{"faded", {255, 255, 255, 100}},
                                           BlendCase{"tinted and faded", {0, 0, 0, 180}}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

// A glow adds exactly what SDL's additive blend of a texture in the glow's colour does, held
// at 255.
TEST(Glowing, AddsWhatSdlsAdditiveBlendAdds) {
  const SDL_Color color{255, 200, 30, 255};
  std::vector<Uint8> alpha;
  std::vector<Pixel> row, under;
  for (int i = 0; i < 19; ++i) {
    alpha.push_back(static_cast<Uint8>(i < 4 ? 0 : i * 14));
    row.push_back({color.r, color.g, color.b, alpha.back()});
    under.push_back({static_cast<Uint8>(40 + i * 11), static_cast<Uint8>(i * 3), 250, 255});
  }
  const std::vector<Pixel> want = SdlDraws(row, under, SDL_BLENDMODE_ADD, kWhite);
  std::vector<Pixel> got = under;
  AddGlow(got[0].data(), alpha.data(), static_cast<int>(got.size()), color);
  for (size_t i = 0; i < got.size(); ++i) {
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(got[i][k], want[i][k]) << "pixel " << i << " channel " << k;
  }
  EXPECT_EQ(got.back()[0], 255) << "held at 255";
}

// The direct canvas makes each row of a glow once for it and its mirror below the middle: the
// two must be the same, and so must the halves of a row.
TEST(Glowing, ADiscIsTheSameOnEitherSideOfItsMiddle) {
  for (int diameter : {7, 40, 41, 1301}) {
    std::vector<Uint8> top(diameter), bottom(diameter);
    for (int y = 0; y < diameter; ++y) {
      GlowRow(diameter, 0, y, diameter, 200, top.data());
      GlowRow(diameter, 0, diameter - 1 - y, diameter, 200, bottom.data());
      ASSERT_EQ(top, bottom) << "diameter " << diameter << " row " << y;
      for (int x = 0; x < diameter; ++x)
        ASSERT_EQ(top[x], top[diameter - 1 - x]) << "diameter " << diameter << " row " << y;
    }
    std::vector<Uint8> part(5);
    GlowRow(diameter, diameter / 2 - 2, diameter / 2, 5, 200, part.data());
    GlowRow(diameter, 0, diameter / 2, diameter, 200, top.data());
    EXPECT_TRUE(std::equal(part.begin(), part.end(), top.begin() + diameter / 2 - 2))
        << "a part of a row is that part of the whole row";
    EXPECT_GE(top[diameter / 2], 180) << "bright in the middle";
    Uint8 corner = 1;
    GlowRow(diameter, 0, 0, 1, 200, &corner);
    EXPECT_EQ(corner, 0) << "nothing outside the disc";
  }
}

}  // namespace
}  // namespace pa::sdl
