/*
 * Checks text drawing from decoding to pixels: UTF-8 decoding, glyph coverage of the font, reuse
 * of rasterised glyphs, alignment and wrapping. Most tests draw white text on black with TextScene
 * and then look for bright pixels, since exact glyph shapes depend on the font found on the
 * machine. The coverage tests ask SDL_ttf directly through the face from TestFonts.
 */
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "render_test_util.h"

namespace pa::sdl {
namespace {

using testing::FullCamera;
using testing::RenderOnce;

// One text box that fills the whole 480 x 160 screen, so screen edges and box edges are the same
// in the tests below.
DrawList TextScene(std::string_view text, float pixels) {
  DrawList list;
  list.screen = {480, 160};
  list.cameras.push_back(FullCamera(list.screen, 10, {0, 0, 0, 1}));
  UiView v;
  v.kind = UiView::Kind::Text;
  v.screenRect = {0, 0, 480, 160};
  v.color = {1, 1, 1, 1};
  v.text = text;
  v.fontPixels = pixels;
  v.alignment = TextAnchor::MiddleCenter;
  list.ui.push_back(v);
  return list;
}

// Lit pixels, and a fingerprint of where they are.
std::pair<int, std::uint64_t> Ink(const SoftwareCanvas& canvas) {
  int lit = 0;
  std::uint64_t hash = 1469598103934665603ull;
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      // Red alone is enough, because the text is white on black. The threshold leaves out the
      // fainter half of the smoothed glyph edges.
      if (testing::Split(canvas.PixelAt(x, y)).r > 128) {
        ++lit;
        // Mixes in the position of each lit pixel in scan order, so the result depends on where
        // the ink is and not just on how much there is.
        hash = (hash ^ static_cast<std::uint64_t>(y * canvas.width() + x)) * 1099511628211ull;
      }
    }
  }
  return {lit, hash};
}

TEST(Text, JapaneseDrawsRealGlyphsNotBoxes) {
  // Both strings hold the same 11 characters in a different order. If each were drawn as one
  // identical box, the two pictures and their fingerprints would be equal.
  auto a = RenderOnce(TextScene("ログインに失敗しました", 32));
  auto b = RenderOnce(TextScene("失敗しましたログインに", 32));
  auto [litA, shapeA] = Ink(*a);
  auto [litB, shapeB] = Ink(*b);
  EXPECT_GT(litA, 300) << "the text drew next to nothing";
  // Missing glyphs would all be the same box: the same characters in another order would then
  // give the same picture shifted, never a different count of lit pixels per glyph.
  EXPECT_NE(shapeA, shapeB);
  TTF_Font* face = testing::TestFonts()->Face(32, false);
  for (char32_t cp : std::u32string(U"ログイン失敗経験値ゾンビ")) {
    EXPECT_TRUE(TTF_GlyphIsProvided32(face, cp)) << "U+" << std::hex << static_cast<int>(cp);
  }
}

// Every Japanese character written in the game's sources has a glyph in the font.
TEST(Text, EveryJapaneseCharacterOfTheGameHasAGlyph) {
  std::filesystem::path root(PA_SOURCE_DIR);
  // A set, so a character used many times in the sources is looked up and reported once.
  std::set<std::uint32_t> wanted;
  std::vector<std::uint32_t> cps;
  for (const char* dir : {"game", "content"}) {
    if (!std::filesystem::exists(root / dir)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / dir)) {
      auto ext = entry.path().extension();
      if (ext != ".cpp" && ext != ".h" && ext != ".json") continue;
      // Binary mode hands the bytes to the decoder unchanged on every platform.
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      DecodeUtf8(text.str(), cps);
      // DecodeUtf8 replaces the contents of cps, so each pass sees one file. The replacement mark
      // U+FFFD for broken bytes lies outside the ranges below and is not asked of the font.
      for (std::uint32_t cp : cps) {
        // Kana, CJK punctuation, ideographs and full-width forms.
        if ((cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x4E00 && cp <= 0x9FFF) ||
            (cp >= 0xFF00 && cp <= 0xFFEF)) {
          wanted.insert(cp);
        }
      }
    }
  }
  TTF_Font* face = testing::TestFonts()->Face(24, false);
  // Stops before a null face reaches SDL_ttf.
  ASSERT_TRUE(face);
  for (std::uint32_t cp : wanted) {
    EXPECT_TRUE(TTF_GlyphIsProvided32(face, cp)) << "no glyph for U+" << std::hex << cp;
  }
}

TEST(Text, AnUnchangedFrameRasterisesNothing) {
  DrawList list = TextScene("Lv.12 勇者 HP 120/120", 28);
  std::string error;
  // One canvas serves all the renders, unlike RenderOnce, because the count is read from that
  // canvas's own renderer and has to carry on from frame to frame.
  auto canvas = SoftwareCanvas::Make(list.screen, testing::TestFonts(), error);
  ASSERT_TRUE(canvas) << error;
  FrameSnapshot snapshot;
  snapshot.CopyFrom(list);
  ASSERT_TRUE(canvas->Render(snapshot, error)) << error;
  auto glyphs = canvas->renderer().text().glyphsRasterised();
  EXPECT_GT(glyphs, 0u);
  for (int frame = 0; frame < 3; ++frame)
    ASSERT_TRUE(canvas->Render(snapshot, error));
  EXPECT_EQ(canvas->renderer().text().glyphsRasterised(), glyphs);
  // A new character costs exactly one more glyph.
  list.ui[0].text = "Lv.13 勇者 HP 120/120";
  // The canvas draws the snapshot and not the list, so the changed text needs a new copy. Of the
  // characters in "Lv.13", just the 3 is new: 1 and 2 are still in "120/120".
  snapshot.CopyFrom(list);
  ASSERT_TRUE(canvas->Render(snapshot, error));
  EXPECT_EQ(canvas->renderer().text().glyphsRasterised(), glyphs + 1);
}

// The flags say which outer bands of the screen must hold ink. All four false means that the text
// stays in the middle.
struct AlignCase {
  TextAnchor anchor;
  bool inLeftThird, inRightThird, inTopThird, inBottomThird;
};

class TextAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(TextAlignment, PutsTheTextWhereAsked) {
  const AlignCase& c = GetParam();
  DrawList list = TextScene("ABC", 30);
  list.ui[0].alignment = c.anchor;
  auto canvas = RenderOnce(list);
  // Ends are exclusive. The bands are columns 0..160 and 320..480, and rows 0..50 and 110..160, so
  // centred text has to fit in 160 columns by 60 rows, which "ABC" at 30 pixels does.
  auto litIn = [&](int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (testing::Split(canvas->PixelAt(x, y)).r > 128) return true;
    return false;
  };
  EXPECT_EQ(litIn(0, 160, 0, 160), c.inLeftThird);
  EXPECT_EQ(litIn(320, 480, 0, 160), c.inRightThird);
  EXPECT_EQ(litIn(0, 480, 0, 50), c.inTopThird);
  EXPECT_EQ(litIn(0, 480, 110, 160), c.inBottomThird);
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, TextAlignment,
    ::testing::Values(AlignCase{TextAnchor::UpperLeft, true, false, true, false},
                      AlignCase{TextAnchor::MiddleCenter, false, false, false, false},
                      AlignCase{TextAnchor::LowerRight, false, true, false, true}));

// The 26 characters would need roughly 1040 pixels on one line if each is about as wide as it is
// high, more than twice the box.
TEST(Text, LongLinesWrapInsideTheirBox) {
  DrawList list = TextScene("ゾンビモードのステージをクリアしてポイントを集めよう", 40);
  auto canvas = RenderOnce(list);
  for (int y = 0; y < canvas->height(); ++y) {
    EXPECT_LT(testing::Split(canvas->PixelAt(479, y)).r, 128) << "text ran past the right edge";
  }
  // Counts rows with at least one bright pixel. One line of 40-pixel text cannot light more than
  // 60 rows, so passing needs a second line.
  int rowsWithInk = 0;
  for (int y = 0; y < canvas->height(); ++y) {
    for (int x = 0; x < canvas->width(); ++x) {
      if (testing::Split(canvas->PixelAt(x, y)).r > 128) {
        ++rowsWithInk;
        break;
      }
    }
  }
  EXPECT_GT(rowsWithInk, 60) << "expected two lines of 40-pixel text";
}

TEST(Text, BrokenUtf8StillDrawsTheRest) {
  std::vector<std::uint32_t> cps;
  // The literal is split because a hex escape takes in all hex digits that follow: B and C would
  // otherwise become part of it.
  DecodeUtf8(std::string("A\xff"
                         "B\xe3\x81") +
                 "C",
             cps);
  // Each bad byte gives one U+FFFD. FF can never start a character, and E3 81 is a three-byte
  // character cut short, which gives two marks without swallowing the C after it.
  EXPECT_EQ(cps, (std::vector<std::uint32_t>{'A', 0xFFFD, 'B', 0xFFFD, 0xFFFD, 'C'}));
  DecodeUtf8("勇", cps);
  EXPECT_EQ(cps, (std::vector<std::uint32_t>{0x52C7}));
}

}  // namespace
}  // namespace pa::sdl
