/*
 * Lays out UTF-8 text in a box and draws it from a cache of glyph pictures. Draw decodes the text,
 * breaks it into lines by glyph advances and then draws the outline pass and the letter pass,
 * asking Find for glyphs throughout. Find rasterises a missing glyph once, either into a texture
 * atlas or, with a direct canvas, into a premultiplied picture of its own. When either store is
 * full the whole cache is emptied, so glyph pointers must not be kept across calls to Find. The
 * faces belong to a FontSet that several renderers can share.
 */
#include "engine/sdl/text_renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <spdlog/spdlog.h>

#include "engine/sdl/font_locator.h"
#include "engine/sdl/pixel_blend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pa::sdl {
namespace {

constexpr int kPageSize = 1024;
// Four pages of 1024 x 1024 pixels at four bytes each come to 16 MiB.
constexpr int kMaxPages = 4;
// A free column and row after each glyph keep it apart from its neighbours in the atlas.
constexpr int kPadding = 1;

constexpr int kMaxOutline = 16;
// Glyphs kept as their own pictures for a direct canvas: about as much as the atlas's pages.
constexpr std::size_t kMaxDirectBytes = std::size_t{kMaxPages} * kPageSize * kPageSize * 4;

// Pixel size, weight and outline width of a face: below 2^15.
int SizeKey(int pixels, bool bold, int outline) {
  // The largest size gives 256 * 2 + 1 = 513, which fits in the ten bits below the outline. 32 px
  // bold with outline 2 gives 2048 + 65 = 2113.
  return (outline << 10) | (pixels * 2 + (bold ? 1 : 0));
}

}  // namespace

// Replaces the contents of `out` with the code points of `s`. A byte that starts no complete
// sequence becomes U+FFFD and decoding resumes at the next byte, so a cut-off E3 81 yields two of
// them.
void DecodeUtf8(std::string_view s, std::vector<std::uint32_t>& out) {
  out.clear();
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits tell how many bytes follow; -1 marks a stray continuation byte or
    // an invalid lead.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // Keeps the lead byte's payload bits. E3 81 82 starts with 3, becomes 0xC1 after the second
    // byte and 0x3042 after the third.
    std::uint32_t cp = extra <= 0 ? c : c & (0x3F >> extra);
    bool ok = extra >= 0 && i + extra < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      ok = (d & 0xC0) == 0x80;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
}

// Starts SDL_ttf if nothing has yet. Returns null with the reason when the library or the font
// cannot be opened.
std::shared_ptr<FontSet> FontSet::Open(const std::string& path, std::string& error) {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    error = std::string("cannot start SDL_ttf: ") + TTF_GetError();
    return nullptr;
  }
  std::shared_ptr<FontSet> set(new FontSet(path));
  // Open one size now so a broken file is reported at start-up, not at the first text.
  if (!set->Face(32, false)) {
    error = "cannot open font " + path + ": " + TTF_GetError();
    return nullptr;
  }
  return set;
}

FontSet::~FontSet() {
  for (auto& [key, face] : faces_) {
    if (face) TTF_CloseFont(face);
  }
}

// Opens a face on first use and keeps it in the set, which owns it; callers must not close it.
// Sizes and outlines are clamped, so out-of-range requests share the face at the limit.
TTF_Font* FontSet::Face(int pixels, bool bold, int outline) {
  pixels = std::clamp(pixels, 4, 256);
  outline = std::clamp(outline, 0, kMaxOutline);
  int key = SizeKey(pixels, bold, outline);
  auto it = faces_.find(key);
  if (it != faces_.end()) return it->second;
  TTF_Font* face = TTF_OpenFont(path_.c_str(), pixels);
  if (!face) {
    spdlog::error("sdl: cannot open font {} at {} px: {}", path_, pixels, TTF_GetError());
  } else {
    TTF_SetFontHinting(face, TTF_HINTING_LIGHT);
    if (bold) TTF_SetFontStyle(face, TTF_STYLE_BOLD);
    if (outline > 0) TTF_SetFontOutline(face, outline);
  }
  // A failure is stored as null too, so it is logged once and not tried again for the same key.
  faces_[key] = face;
  return face;
}

TextRenderer::TextRenderer(SDL_Renderer* renderer, std::shared_ptr<FontSet> fonts)
    : renderer_(renderer), fonts_(std::move(fonts)), format_(SDL_PIXELFORMAT_RGBA32) {}

TextRenderer::~TextRenderer() {
  for (Page& p : pages_)
    SDL_DestroyTexture(p.texture);
}

// Empties the atlas and the glyph cache together, since cached glyphs refer to pages by index.
// Pointers returned earlier by Find are invalid afterwards.
void TextRenderer::Reset() {
  spdlog::info("sdl: glyph atlas full, starting it afresh");
  for (Page& p : pages_)
    SDL_DestroyTexture(p.texture);
  pages_.clear();
  glyphs_.clear();
  directBytes_ = 0;
}

// Packs glyphs in rows: each goes to the right of the last, and a full row is followed by one
// below its tallest glyph. After a 20 x 30 glyph at 0, 0 the next goes to x = 21, and the
// following row starts at y = 31. False means that there is no room or no new page.
bool TextRenderer::Place(int w, int h, int& page, int& x, int& y) {
  if (w + kPadding > kPageSize || h + kPadding > kPageSize) return false;
  for (size_t i = 0; i < pages_.size(); ++i) {
    Page& p = pages_[i];
    if (p.cursorX + w + kPadding > kPageSize) {
      p.cursorX = 0;
      p.cursorY += p.shelf;
      p.shelf = 0;
    }
    if (p.cursorY + h + kPadding > kPageSize) continue;
    page = static_cast<int>(i);
    x = p.cursorX;
    y = p.cursorY;
    p.cursorX += w + kPadding;
    p.shelf = std::max(p.shelf, h + kPadding);
    return true;
  }
  if (pages_.size() >= kMaxPages) return false;
  SDL_Texture* t =
      SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_STATIC, kPageSize, kPageSize);
  if (!t) {
    spdlog::error("sdl: cannot make a glyph atlas page: {}", SDL_GetError());
    return false;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  pages_.push_back({t, 0, 0, 0});
  // This goes no deeper than one call, because the new page is empty and the size check above has
  // shown that the glyph fits one.
  return Place(w, h, page, x, y);
}

// Returns the cached glyph, rasterising it if the form needed now is absent. One entry can hold
// both forms, with `drawn` for direct pictures and `placed` for the atlas. The result is not null,
// but it may have no picture.
const TextRenderer::Glyph* TextRenderer::Find(TTF_Font* face, std::uint32_t cp, int pixels,
                                              bool bold, int outline) {
  // The code point fills the low 32 bits and the face key the high ones, so sizes, weights and
  // outlines do not collide.
  std::uint64_t key = static_cast<std::uint64_t>(cp) |
                      (static_cast<std::uint64_t>(SizeKey(pixels, bold, outline)) << 32);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end() && (direct_ ? it->second.drawn : it->second.placed)) return &it->second;
  if (direct_ && directBytes_ > kMaxDirectBytes) {
    Reset();
    // Reset has cleared the map, so the old iterator may no longer be used.
    it = glyphs_.end();
  }
  if (it == glyphs_.end()) {
    Glyph g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(face, cp, &minx, &maxx, &miny, &maxy, &advance) == 0) {
      g.advance = advance;
    }
    it = glyphs_.emplace(key, std::move(g)).first;
  }
  ++rasterised_;
  SDL_Surface* rgba = nullptr;
  // Drawn in white, so that tinting at draw time can give the same picture any colour.
  if (SDL_Surface* rendered = TTF_RenderGlyph32_Blended(face, cp, SDL_Color{255, 255, 255, 255})) {
    rgba = SDL_ConvertSurfaceFormat(rendered, format_, 0);
    SDL_FreeSurface(rendered);
  }
  if (direct_) {
    Glyph& g = it->second;
    g.drawn = true;
    // Premultiply and the direct blend work on R, G, B, A bytes, so a picture is stored only in
    // that format.
    if (rgba && format_ == SDL_PIXELFORMAT_RGBA32) {
      g.w = rgba->w;
      g.h = rgba->h;
      g.pixels.resize(static_cast<std::size_t>(g.w) * g.h * 4);
      // Copied row by row because the surface's rows may be padded, while the stored picture is
      // tightly packed.
      for (int y = 0; y < g.h; ++y) {
        std::memcpy(&g.pixels[static_cast<std::size_t>(y) * g.w * 4],
                    static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch,
                    static_cast<std::size_t>(g.w) * 4);
      }
      Premultiply(g.pixels.data(), g.pixels.size() / 4);
      directBytes_ += g.pixels.size();
    }
  } else {
    // Set even if no picture results, so that a glyph without one is not rasterised again at each
    // use.
    it->second.placed = true;
    if (rgba) {
      int page = 0, x = 0, y = 0;
      if (!Place(rgba->w, rgba->h, page, x, y)) {
        // Reset would destroy the entry being filled, so it is moved out and put back. Its direct
        // picture is dropped because directBytes_ has just returned to zero.
        Glyph keep = std::move(it->second);
        Reset();
        keep.drawn = false;
        keep.pixels.clear();
        it = glyphs_.emplace(key, std::move(keep)).first;
        // With no page the glyph goes undrawn, but its advance still moves the pen.
        if (!Place(rgba->w, rgba->h, page, x, y)) page = -1;
      }
      if (page >= 0) {
        SDL_Rect area{x, y, rgba->w, rgba->h};
        SDL_UpdateTexture(pages_[page].texture, &area, rgba->pixels, rgba->pitch);
        Glyph& g = it->second;
        g.page = page;
        g.x = x;
        g.y = y;
        g.w = rgba->w;
        g.h = rgba->h;
      }
    }
  }
  if (rgba) SDL_FreeSurface(rgba);
  return &it->second;
}

void TextRenderer::Draw(std::string_view utf8, float bx, float by, float bw, float bh,
                        float pixelsF, TextAnchor alignment, bool bold, Color color, int outline,
                        Color outlineColor) {
  if (utf8.empty() || color.a <= 0) return;
  // The same limits as in FontSet::Face, so the glyph key matches the face really used.
  int pixels = std::clamp(static_cast<int>(std::lround(pixelsF)), 4, 256);
  // An invisible outline counts as none, which saves rasterising its glyphs.
  outline = outlineColor.a > 0 ? std::clamp(outline, 0, kMaxOutline) : 0;
  TTF_Font* face = fonts_->Face(pixels, bold);
  if (!face) return;
  TTF_Font* ring = outline > 0 ? fonts_->Face(pixels, bold, outline) : nullptr;
  DecodeUtf8(utf8, codepoints_);

  // Lay the lines out first: vertical alignment needs their count.
  struct Line {
    size_t begin, end;
    int width;
  };
  std::vector<Line> lines;
  size_t start = 0;
  int pen = 0;
  size_t lastSpace = SIZE_MAX;
  int widthAtSpace = 0;
  // At least one pixel; together with the test i > start below, even a box too narrow for a glyph
  // gets one character a line.
  int wrap = std::max(1, static_cast<int>(bw));
  for (size_t i = 0; i < codepoints_.size(); ++i) {
    std::uint32_t cp = codepoints_[i];
    if (cp == '\n') {
      lines.push_back({start, i, pen});
      start = i + 1;
      pen = 0;
      lastSpace = SIZE_MAX;
      continue;
    }
    const int advance = Find(face, cp, pixels, bold, 0)->advance;
    // With advances of 10 and a width of 45, "ab cde" overflows at 'd': the first line is "ab", 20
    // wide, and 'c' is carried over, so the pen restarts at 10 before 'd' is added.
    if (pen + advance > wrap && i > start) {
      // Latin text breaks at its last space; Japanese between any two characters.
      if (lastSpace != SIZE_MAX && lastSpace > start) {
        // The space at the break belongs to neither line, so it does not count towards centring or
        // right alignment.
        lines.push_back({start, lastSpace, widthAtSpace});
        start = lastSpace + 1;
      } else {
        lines.push_back({start, i, pen});
        start = i;
      }
      pen = 0;
      for (size_t k = start; k < i; ++k)
        pen += Find(face, codepoints_[k], pixels, bold, 0)->advance;
      lastSpace = SIZE_MAX;
    }
    if (cp == ' ') {
      lastSpace = i;
      widthAtSpace = pen;
    }
    pen += advance;
  }
  // The last line is added even when empty, so text ending in a newline is one line taller.
  lines.push_back({start, codepoints_.size(), pen});

  int lineSkip = TTF_FontLineSkip(face);
  int total = lineSkip * static_cast<int>(lines.size());
  // The anchor's values run row by row, three to a row: 5 gives row 1 and column 2, the middle
  // right.
  int row = static_cast<int>(alignment) / 3;  // upper, middle, lower
  int column = static_cast<int>(alignment) % 3;
  // Text taller than its box spills out: 60 high in a box of 40, a middle anchor starts 10 above
  // the box.
  float top = row == 0 ? by : row == 1 ? by + (bh - total) * 0.5f : by + bh - total;
  // Clamps and rounds to the nearest byte, so 0.5 becomes 128.
  auto channel = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
  // The rings of a line first, then its letters over them: a ring never covers a neighbour.
  auto drawPass = [&](TTF_Font* passFace, int passOutline, Color tint) {
    for (size_t l = 0; l < lines.size(); ++l) {
      const Line& line = lines[l];
      float left = column == 0   ? bx
                   : column == 1 ? bx + (bw - line.width) * 0.5f
                                 : bx + bw - line.width;
      int x = static_cast<int>(std::lround(left));
      int y = static_cast<int>(std::lround(top)) + lineSkip * static_cast<int>(l);
      for (size_t i = line.begin; i < line.end; ++i) {
        // The advance is copied before the second Find, which may reset the cache and destroy the
        // glyph it came from. Both passes step by the plain letter's advance, so rings and letters
        // stay aligned.
        const int advance = Find(face, codepoints_[i], pixels, bold, 0)->advance;
        const Glyph& g = *Find(passFace, codepoints_[i], pixels, bold, passOutline);
        if (direct_) {
          if (!g.pixels.empty()) {
            // An outlined picture extends past the letter by the outline's width, so it is moved
            // up and left by that much.
            direct_->Blend(g.pixels.data(), g.w, g.h, x - passOutline, y - passOutline,
                           {channel(tint.r), channel(tint.g), channel(tint.b), channel(tint.a)},
                           false);
          }
        } else if (g.page >= 0 && g.page < static_cast<int>(pages_.size())) {
          SDL_Texture* t = pages_[g.page].texture;
          // A page made during this text has no tint yet.
          SDL_SetTextureColorMod(t, channel(tint.r), channel(tint.g), channel(tint.b));
          SDL_SetTextureAlphaMod(t, channel(tint.a));
          SDL_Rect src{g.x, g.y, g.w, g.h};
          SDL_Rect dst{x - passOutline, y - passOutline, g.w, g.h};
          SDL_RenderCopy(renderer_, t, &src, &dst);
        }
        x += advance;
      }
    }
  };
  // If the outlined face could not be opened, the letters are drawn without a ring.
  if (ring) drawPass(ring, outline, outlineColor);
  drawPass(face, 0, color);
}

// Returns a test for whether the font has a character. The font is opened at the first question,
// and copies of the function share it.
std::function<bool(char32_t)> FaceCoverage(std::string setting) {
  struct State {
    std::string setting;
    bool opened = false;
    std::shared_ptr<FontSet> fonts;
    TTF_Font* face = nullptr;
  };
  auto state = std::make_shared<State>();
  state->setting = std::move(setting);
  return [state](char32_t code) {
    if (!state->opened) {
      // Set before the attempt, so a failure is warned about once and not repeated for each
      // character.
      state->opened = true;
      std::string error;
      const std::string file = FindJapaneseFont(state->setting, error);
      if (!file.empty()) state->fonts = FontSet::Open(file, error);
      if (state->fonts) state->face = state->fonts->Face(16, false);
      if (!state->face) spdlog::warn("sdl: cannot tell which characters the face draws: {}", error);
    }
    // Without a face it answers yes, so no character is reported as missing merely because the
    // font could not be opened.
    return !state->face || TTF_GlyphIsProvided32(state->face, code) != 0;
  };
}

}  // namespace pa::sdl
