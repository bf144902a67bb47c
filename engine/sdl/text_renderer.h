#pragma once

#include <SDL_stdinc.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/ui.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace pa::sdl {

class DirectCanvas;

// The opened faces of one font file, one per pixel size and weight. Shared by every renderer
// of the process (the window's and the screenshot's).
class FontSet {
 public:
  static std::shared_ptr<FontSet> Open(const std::string& path, std::string& error);
  ~FontSet();

  // Null when the size cannot be opened (logged once). `outline` pixels wide rings the
  // glyphs instead of filling them.
  TTF_Font* Face(int pixels, bool bold, int outline = 0);
  const std::string& path() const { return path_; }

 private:
  explicit FontSet(std::string path) : path_(std::move(path)) {}
  std::string path_;
  std::unordered_map<int, TTF_Font*> faces_;
};

// The face's own test for one code point, for pa::SetGlyphCoverage. The face is found (as
// FindJapaneseFont does with `setting`) and opened on the first question; without one, every
// code point counts as drawn.
std::function<bool(char32_t)> FaceCoverage(std::string setting);

// Glyphs rasterised once into atlas textures of one renderer and drawn from there: a frame of
// unchanged text rasterises nothing.
class TextRenderer {
 public:
  TextRenderer(SDL_Renderer* renderer, std::shared_ptr<FontSet> fonts);
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // Draws `utf8` inside `box` (SDL pixels: origin top left), wrapped to its width, aligned as
  // asked; tinted by `color`, and ringed `outline` pixels wide in `outlineColor` when both
  // are given.
  void Draw(std::string_view utf8, float x, float y, float width, float height, float pixels,
            TextAnchor alignment, bool bold, Color color, int outline = 0,
            Color outlineColor = Color::clear());

  // The pixel format of the atlas pages (before the first text).
  void SetFormat(std::uint32_t format) { format_ = format; }
  // Glyphs go straight into this canvas's pixels while it is set, not through an atlas.
  void SetDirect(DirectCanvas* canvas) { direct_ = canvas; }

  // Glyphs drawn into the atlas since start: stays put while the text on screen stays put.
  std::uint64_t glyphsRasterised() const { return rasterised_; }

 private:
  struct Glyph {
    int page = -1;
    int x = 0, y = 0, w = 0, h = 0;
    int advance = 0;
    bool placed = false;        // in the atlas (page -1 when it has no pixels)
    bool drawn = false;         // in `pixels`
    std::vector<Uint8> pixels;  // premultiplied R G B A, w x h, for a direct canvas
  };
  struct Page {
    SDL_Texture* texture = nullptr;
    int cursorX = 0, cursorY = 0, shelf = 0;
  };
  const Glyph* Find(TTF_Font* face, std::uint32_t codepoint, int pixels, bool bold, int outline);
  bool Place(int w, int h, int& page, int& x, int& y);
  void Reset();

  SDL_Renderer* renderer_;
  std::shared_ptr<FontSet> fonts_;
  std::vector<Page> pages_;
  std::unordered_map<std::uint64_t, Glyph> glyphs_;
  std::uint64_t rasterised_ = 0;
  std::uint32_t format_;
  DirectCanvas* direct_ = nullptr;
  std::size_t directBytes_ = 0;            // held in glyphs' own pixels
  std::vector<std::uint32_t> codepoints_;  // reused between calls
};

// UTF-8 to code points; a broken sequence becomes U+FFFD and decoding goes on.
void DecodeUtf8(std::string_view utf8, std::vector<std::uint32_t>& out);

}  // namespace pa::sdl
