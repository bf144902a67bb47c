/*
 * Paints a character as seven separate part images and can paste such a sheet back into one
 * picture. DrawCharacterSheet derives one Outfit from the equipment number and passes it to every
 * part painter, so the parts match in colour. The suffixes "_0" to "_6" link the two halves:
 * ComposeCharacter finds sprites by the suffixes in kCharacterParts and takes position and
 * stacking from that table. Within a part, later shapes cover earlier ones, so the order of the
 * fills matters.
 */
#include "content/art/character_art.h"

#include <algorithm>
#include <cstdio>

#include "content/art/painter.h"
#include "content/art/style.h"

namespace pa::art {
namespace {

struct Outfit {
  Color main, accent, hair, metal;
  int headgear;  // 0 helmet, 1 hood, 2 wizard hat, 3 headband
};

// The same number gives the same outfit each time. For 7, hair is entry 7 % 5 = 2 and headgear is
// 7 % 4 = 3, the headband; this pairing repeats every 20 numbers. The unsigned cast keeps both
// remainders in range even for a negative number.
Outfit OutfitFor(int equip_no) {
  static constexpr Color kHair[] = {Rgb(0x6b3f24), Rgb(0xf2c14e), Rgb(0x2e2a3a), Rgb(0xe0607e),
                                    Rgb(0xb8542c)};
  uint32_t n = static_cast<uint32_t>(equip_no);
  return {HueFor(n, 0.72f, 0.92f), HueFor(n + 3, 0.6f, 0.98f), kHair[n % 5], Rgb(0xc9d3e0),
          static_cast<int>(n % 4)};
}

// The pivot is the image centre in pixels. It is worked out first because the image is moved away
// in the return.
ArtSprite Part(const std::string& base, const char* suffix, Image image) {
  Point pivot{image.Width() * 0.5f, image.Height() * 0.5f};
  return {base + suffix, std::move(image), pivot, kPixelsPerUnit};
}

Image Head(const Outfit& o) {
  Image img(96, 96);
  Painter p(img);
  p.FillOutlined(Circle({48, 52}, 36), Paint::Radial({40, 44}, 44, Shade(kSkin, 0.25f), kSkin),
                 kInk, kOutline);
  // Hair cap over the top and the back; the face looks to the left.
  Shape hair = Subtract(Circle({50, 47}, 39), Ellipse({38, 70}, 33, 26));
  p.FillOutlined(hair, Paint::Linear({48, 8}, Shade(o.hair, 0.25f), {48, 60}, o.hair), kInk,
                 kOutline * 0.8f);
  // The eyes' midpoint, x 42.5, lies left of the head's centre at 48, in keeping with the turned
  // face. Each highlight is offset from its eye, so both move with x.
  for (float x : {33.0f, 52.0f}) {
    p.Fill(Ellipse({x, 57}, 4.5f, 7), kInk);
    p.Fill(Circle({x - 1.3f, 54}, 1.8f), kWhite);
  }
  p.Fill(Ellipse({25, 67}, 6, 3.5f), Rgb(0xff8a8a, 0.55f));
  p.Fill(Ellipse({60, 67}, 6, 3.5f), Rgb(0xff8a8a, 0.55f));
  p.Fill(Line({38, 72}, {44, 73}, 2.2f), Rgb(0x8a3b3b));
  return img;
}

Image Headgear(const Outfit& o) {
  Image img(112, 104);
  Painter p(img);
  switch (o.headgear) {
    case 0: {  // knight helmet with a plume
      // The plume goes first so that the dome covers its root.
      p.FillOutlined(Polygon({{70, 14}, {96, 2}, {90, 26}, {74, 34}}),
                     Paint::Linear({70, 4}, Shade(o.main, 0.3f), {90, 30}, o.main), kInk, kOutline);
      // Keeps only the part of the circle above y 52. The brim, from y 44 to 56, then hides the
      // flat cut.
      Shape dome = Intersect(Circle({56, 54}, 42), RoundRect(0, 0, 112, 52, 0));
      p.FillOutlined(dome, Paint::Linear({40, 14}, kWhite, {60, 52}, o.metal), kInk, kOutline);
      p.FillOutlined(RoundRect(12, 44, 88, 12, 5), Shade(o.metal, -0.2f), kInk, kOutline * 0.8f);
      p.Fill(Ellipse({40, 28}, 10, 5), kWhite.WithAlpha(0.7f));
      break;
    }
    case 1: {  // hood with a tail hanging at the back
      Shape hood = Union(Subtract(Circle({56, 56}, 45), Ellipse({44, 74}, 34, 30)),
                         Polygon({{80, 30}, {108, 70}, {86, 76}, {74, 56}}));
      p.FillOutlined(hood, Paint::Linear({40, 10}, Shade(o.main, 0.25f), {70, 90}, o.main), kInk,
                     kOutline);
      // A seam inside the rim: the circle is 5 smaller than the hood's and the face opening 4
      // larger each way.
      p.Stroke(Subtract(Circle({56, 56}, 40), Ellipse({44, 74}, 38, 34)), 2, Shade(o.main, 0.4f));
      break;
    }
    case 2: {  // wizard hat, tip falling back
      p.FillOutlined(Ellipse({54, 52}, 52, 11), Shade(o.main, -0.1f), kInk, kOutline);
      p.FillOutlined(Polygon({{24, 50}, {84, 50}, {74, 22}, {96, 4}, {58, 12}, {40, 24}}),
                     Paint::Linear({40, 8}, Shade(o.main, 0.25f), {60, 50}, o.main), kInk,
                     kOutline);
      // The band's corners follow the slanted sides of the cone, about x 27 to 82 at y 46 and 31
      // to 79 at y 38, so a change to the cone's outline needs new corners here.
      p.Fill(Polygon({{27, 46}, {82, 46}, {79, 38}, {31, 38}}), o.accent);
      p.FillOutlined(Circle({97, 5}, 4), Rgb(0xffe066), kInk, 2);
      break;
    }
    default: {  // headband, knot tails at the back
      // The knot starts at x 84, under the band that reaches x 92, so the band must be painted
      // after it.
      p.FillOutlined(Polygon({{84, 42}, {110, 36}, {104, 48}, {110, 60}, {86, 52}}), o.main, kInk,
                     kOutline);
      p.FillOutlined(RoundRect(14, 38, 78, 13, 6),
                     Paint::Linear({0, 38}, Shade(o.main, 0.3f), {0, 51}, o.main), kInk, kOutline);
      p.FillOutlined(Circle({30, 44}, 5), o.accent, kInk, 2);
      break;
    }
  }
  return img;
}

Image Torso(const Outfit& o) {
  Image img(76, 68);
  Painter p(img);
  p.FillOutlined(RoundRect(10, 6, 56, 56, 16),
                 Paint::Linear({0, 6}, Shade(o.main, 0.25f), {0, 62}, Shade(o.main, -0.15f)), kInk,
                 kOutline);
  p.Fill(Polygon({{22, 10}, {54, 10}, {46, 32}, {30, 32}}), Shade(o.main, 0.45f));
  p.FillOutlined(Circle({38, 34}, 7), Paint::Radial({36, 32}, 8, kWhite, o.accent), kInk, 2.5f);
  return img;
}

Image Waist(const Outfit& o) {
  Image img(80, 34);
  Painter p(img);
  p.FillOutlined(Polygon({{16, 12}, {64, 12}, {70, 30}, {10, 30}}), Shade(o.main, -0.25f), kInk,
                 kOutline);
  // The belt covers y 4 to 15 and so hides the top edge of the cloth at y 12.
  p.FillOutlined(RoundRect(10, 4, 60, 11, 5), Rgb(0x5b3a29), kInk, kOutline);
  p.FillOutlined(RoundRect(34, 3, 12, 13, 3), Rgb(0xffd45c), kInk, 2);
  return img;
}

Image Arm(const Outfit& o) {
  Image img(30, 52);
  Painter p(img);
  p.FillOutlined(Line({15, 10}, {15, 34}, 17), Shade(o.main, 0.05f), kInk, kOutline);
  // Uses the sleeve's centre line and width, so it recolours the sleeve's end as a cuff; the hand
  // then overlaps it.
  p.Fill(Line({15, 30}, {15, 34}, 17), o.accent);
  p.FillOutlined(Circle({15, 41}, 7.5f), kSkin, kInk, kOutline);
  return img;
}

Image Leg(const Outfit& o) {
  Image img(34, 44);
  Painter p(img);
  p.FillOutlined(Line({18, 6}, {18, 24}, 17), Rgb(0x3d3a5c), kInk, kOutline);
  // The boot starts at y 24, where the leg's line ends, and covers that end.
  p.FillOutlined(RoundRect(4, 24, 26, 16, 7),
                 Paint::Linear({0, 24}, Shade(o.accent, -0.2f), {0, 40}, Shade(o.accent, -0.45f)),
                 kInk, kOutline);
  p.Fill(RoundRect(8, 26, 10, 4, 2), kWhite.WithAlpha(0.45f));
  return img;
}

Image Cape(const Outfit& o) {
  Image img(84, 100);
  Painter p(img);
  Color cloth = Shade(o.accent, -0.15f);
  p.FillOutlined(
      Polygon({{26, 8}, {58, 8}, {78, 88}, {64, 82}, {52, 92}, {40, 84}, {26, 92}, {8, 86}}),
      Paint::Linear({0, 8}, Shade(cloth, 0.2f), {0, 92}, Shade(cloth, -0.35f)), kInk, kOutline);
  return img;
}

}  // namespace

std::string CharacterSheetPath(int equip_no) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", equip_no);
  return std::string("Player/Textures/chara_") + digits;
}

ArtSheet DrawCharacterSheet(int equip_no) {
  Outfit o = OutfitFor(equip_no);
  ArtSheet sheet{CharacterSheetPath(equip_no), {}};
  std::string base = LeafName(sheet.path);
  // The suffix, not the position in the vector, identifies a part to ComposeCharacter, so it has
  // to change together with kCharacterParts.
  sheet.sprites.push_back(Part(base, "_0", Head(o)));
  sheet.sprites.push_back(Part(base, "_1", Headgear(o)));
  sheet.sprites.push_back(Part(base, "_2", Torso(o)));
  sheet.sprites.push_back(Part(base, "_3", Waist(o)));
  sheet.sprites.push_back(Part(base, "_4", Arm(o)));
  sheet.sprites.push_back(Part(base, "_5", Leg(o)));
  sheet.sprites.push_back(Part(base, "_6", Cape(o)));
  return sheet;
}

}  // namespace pa::art

namespace pa::art {

Image ComposeCharacter(const ArtSheet& sheet) {
  Image out(192, 224);
  // kCharacterParts must have exactly nine entries: more would write past this array, and fewer
  // would leave null pointers for the sort to follow.
  std::array<const CharacterPart*, 9> order{};
  for (size_t i = 0; i < kCharacterParts.size(); ++i)
    order[i] = &kCharacterParts[i];
  // Lower orders are painted first and end up behind. The stable sort keeps table order between
  // equal values.
  std::stable_sort(order.begin(), order.end(), [](const CharacterPart* a, const CharacterPart* b) {
    return a->order < b->order;
  });
  for (const CharacterPart* part : order) {
    const ArtSprite* sprite = nullptr;
    for (const ArtSprite& s : sheet.sprites) {
      if (s.name.ends_with(part->suffix)) {
        sprite = &s;
        break;
      }
    }
    // A sheet without this part is still composed, just without it.
    if (!sprite) continue;
    // Part offsets are in units from the canvas centre, with y pointing up, hence the minus sign
    // for cy. A 96-pixel-wide sprite with a centred pivot and x 0 starts at 96 - 48 = column 48.
    float cx = out.Width() * 0.5f + part->x * kPixelsPerUnit - sprite->pivot.x;
    float cy = out.Height() * 0.5f - part->y * kPixelsPerUnit - sprite->pivot.y;
    int ox = static_cast<int>(cx + 0.5f), oy = static_cast<int>(cy + 0.5f);
    for (int y = 0; y < sprite->image.Height(); ++y) {
      for (int x = 0; x < sprite->image.Width(); ++x) {
        int tx = ox + x, ty = oy + y;
        if (tx < 0 || ty < 0 || tx >= out.Width() || ty >= out.Height()) continue;
        const uint8_t* s = sprite->image.Pixel(x, y);
        uint8_t* d = out.Pixel(tx, ty);
        float sa = s[3] / 255.0f, da = d[3] / 255.0f;
        // Source-over blending with colours not premultiplied by alpha. A value of 200 at alpha
        // 0.6 over an opaque 100 gives 200 * 0.6 + 100 * 0.4 = 160; over a fully transparent pixel
        // it stays 200.
        float oa = sa + da * (1 - sa);
        // When both pixels are fully transparent, this avoids the division by zero below.
        if (oa <= 0) continue;
        for (int k = 0; k < 3; ++k) {
          d[k] = static_cast<uint8_t>((s[k] * sa + d[k] * da * (1 - sa)) / oa + 0.5f);
        }
        d[3] = static_cast<uint8_t>(oa * 255 + 0.5f);
      }
    }
  }
  return out;
}

}  // namespace pa::art
