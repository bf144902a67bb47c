/*
 * Derives a weapon's look from its name and paints it. The name yields a style of kind, tier,
 * element colour and wooden flag; painting bundles the painter, frame and outline width into a pen
 * and picks one routine by kind. Those routines work in local units with the grip at the origin
 * and negative y towards the tip. Glows go down first and later parts cover the joints of earlier
 * ones, so the order of calls matters.
 */
#include "content/art/weapon_art.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "content/art/painter.h"

namespace pa::art {
namespace {

constexpr Color kWood = Rgb(0x9a5b34);
constexpr Color kLeather = Rgb(0x5b3a29);
constexpr Color kGold = Rgb(0xffcc4d);

std::string Lower(std::string_view s) {
  std::string out(s);
  // The unsigned cast is needed because tolower is undefined for negative char values.
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Blade metal by tier: steel, then warmer and tinted by the element as the tier rises.
Color Metal(const WeaponStyle& s) {
  // Wood ignores the tier and the element tint.
  if (s.wooden) return Rgb(0xd9a066);
  // Tiers parsed from names reach 99, so everything from 5 up shares the last colour.
  switch (std::clamp(s.tier, 1, 5)) {
    case 1:
      return Rgb(0xd5dde8);
    case 2:
      return Rgb(0xe8edf5);
    case 3:
      return Mix(Rgb(0xeef2f8), s.element, 0.25f);
    case 4:
      return Mix(Rgb(0xf4f7fb), s.element, 0.45f);
    default:
      return Mix(Rgb(0xfff6d8), s.element, 0.55f);
  }
}

// Holds references only, so it must not outlive the painter and frame it was made from. The
// coordinates and sizes its methods take are local units, but outline is already in image pixels.
struct Pen {
  Painter& p;
  const Frame& f;
  float outline;

  Point P(float x, float y) const { return f.Map(x, y); }
  Shape Poly(std::initializer_list<Point> local) const {
    std::vector<Point> pts;
    for (const Point& q : local)
      pts.push_back(P(q.x, q.y));
    return Polygon(std::move(pts));
  }
  Shape Bar(float x0, float y0, float x1, float y1, float w) const {
    return Line(P(x0, y0), P(x1, y1), f.Size(w));
  }
  Shape Dot(float x, float y, float r) const { return Circle(P(x, y), f.Size(r)); }
  void Ink(const Shape& s, const Paint& paint) const { p.FillOutlined(s, paint, kInk, outline); }
  // The end points go through the frame too, so the highlight turns with the weapon.
  Paint Sheen(float x0, float y0, float x1, float y1, Color c) const {
    return Paint::Linear(P(x0, y0), Shade(c, 0.45f), P(x1, y1), Shade(c, -0.1f));
  }
};

void Gem(const Pen& pen, float x, float y, float r, const WeaponStyle& s) {
  if (s.tier < 2) return;
  // The bright centre sits 0.3 r up and to the left, which makes the stone look round.
  pen.Ink(pen.Dot(x, y, r), Paint::Radial(pen.P(x - r * 0.3f, y - r * 0.3f), pen.f.Size(r * 1.2f),
                                          Shade(s.element, 0.6f), s.element));
}

// Has to run before the blade is inked, or the glow would lie over it. Tiers below 4 get none,
// tier 4 a fainter one than tier 5 and up.
void Aura(const Pen& pen, const Shape& blade, const WeaponStyle& s) {
  if (s.tier < 4) return;
  pen.p.Soft(blade, s.element.WithAlpha(s.tier >= 5 ? 0.75f : 0.5f), pen.f.Size(14));
}

void Sword(const Pen& pen, const WeaponStyle& s) {
  Shape blade = pen.Poly({{-8, -6}, {8, -6}, {8, -108}, {0, -126}, {-8, -108}});
  Aura(pen, blade, s);
  pen.Ink(pen.Bar(0, 20, 0, 2, 8), kLeather);
  pen.Ink(pen.Dot(0, 23, 5.5f), kGold);
  pen.Ink(blade, pen.Sheen(-8, 0, 8, 0, Metal(s)));
  pen.p.Fill(pen.Bar(0, -12, 0, -104, 2.5f), kWhite.WithAlpha(0.7f));
  // The guard widens with the tier, from a half-width of 17 at tier 1 to 29 at tier 5. The cap
  // matters because tiers can reach 99, which would make it 311, far wider than the image.
  float wing = 14.0f + 3.0f * std::min(s.tier, 5);
  pen.Ink(pen.Poly({{-wing, -2}, {wing, -2}, {wing - 3, -9}, {-wing + 3, -9}}),
          s.tier >= 2 ? Paint(kGold) : Paint(Rgb(0x8d94a3)));
  Gem(pen, 0, -5, 4.5f, s);
}

void Axe(const Pen& pen, const WeaponStyle& s) {
  Shape head = pen.Poly({{-3, -96}, {-30, -118}, {-46, -96}, {-48, -74}, {-38, -52}, {-3, -70}});
  Aura(pen, head, s);
  pen.Ink(pen.Bar(0, 26, 0, -110, 8.5f),
          Paint::Linear(pen.P(-4, 0), Shade(kWood, 0.3f), pen.P(4, 0), kWood));
  pen.Ink(head, pen.Sheen(-10, -84, -48, -84, Metal(s)));
  // Polygon closes itself, so the highlight also follows the line from the last point back to the
  // first.
  pen.p.Stroke(pen.Poly({{-30, -114}, {-44, -96}, {-46, -76}, {-37, -56}}), pen.f.Size(3),
               kWhite.WithAlpha(0.6f));
  pen.Ink(pen.Poly({{3, -94}, {20, -88}, {3, -76}}), pen.Sheen(0, -88, 20, -88, Metal(s)));
  // The collar comes after the head and the back spike and hides where both meet the shaft.
  pen.Ink(pen.Bar(0, -100, 0, -66, 11), s.tier >= 2 ? Paint(kGold) : Paint(Rgb(0x8d94a3)));
  Gem(pen, 0, -83, 4.5f, s);
}

void Spear(const Pen& pen, const WeaponStyle& s) {
  // The longest reach of all kinds: with the grip at y 170 in DrawWeapon the point lands at y 14,
  // just enough for the 14-pixel aura above it.
  Shape tip = pen.Poly({{0, -156}, {11, -128}, {4, -112}, {-4, -112}, {-11, -128}});
  Aura(pen, tip, s);
  pen.Ink(pen.Bar(0, 36, 0, -112, 7),
          Paint::Linear(pen.P(-4, 0), Shade(kWood, 0.3f), pen.P(4, 0), kWood));
  pen.Ink(tip, pen.Sheen(-11, 0, 11, 0, Metal(s)));
  pen.p.Fill(pen.Bar(0, -118, 0, -148, 2), kWhite.WithAlpha(0.7f));
  pen.Ink(pen.Poly({{-6, -112}, {6, -112}, {9, -104}, {-9, -104}}), kGold);
  // A tassel in the element's colour marks the tier from afar.
  pen.Ink(pen.Poly({{-2, -102}, {-16, -80}, {-6, -84}, {-4, -74}}), s.element);
  Gem(pen, 0, -104, 3.5f, s);
}

void Bow(const Pen& pen, const WeaponStyle& s) {
  // Limbs: part of a ring whose leftmost point is the grip.
  Point c = pen.P(64, 0);
  // Radius 64 round x = 64 puts the ring's leftmost centre line at x = 0, on the grip.
  Shape ring = Ring(c, pen.f.Size(64), pen.f.Size(9));
  // Cuts the ring at x = 46, where its centre line is at y = ±sqrt(64² - 18²), about ±61. The
  // string and the gold tips use those same end points, so all of them must change together.
  Shape keep = pen.Poly({{-20, -80}, {46, -80}, {46, 80}, {-20, 80}});
  Shape limbs = Intersect(ring, keep);
  Aura(pen, limbs, s);
  // Drawn before the limbs and tips so that they cover its ends.
  pen.p.Fill(pen.Bar(46, -61, 46, 61, 1.6f), Rgb(0xf5efe0));
  pen.Ink(limbs, Paint::Linear(pen.P(-6, 0), Shade(s.tier >= 3 ? s.element : kWood, 0.3f),
                               pen.P(10, 0), Shade(s.tier >= 3 ? s.element : kWood, -0.1f)));
  pen.Ink(pen.Bar(0, -12, 0, 12, 11), kLeather);
  for (float y : {-61.0f, 61.0f})
    pen.Ink(pen.Dot(46, y, 4.5f), kGold);
  Gem(pen, -1, 0, 4, s);
}

void Staff(const Pen& pen, const WeaponStyle& s) {
  Shape orb = pen.Dot(0, -122, 15);
  // The orb glows at every tier, unlike the blades, and reaches further from tier 3.
  pen.p.Soft(orb, s.element.WithAlpha(0.55f), pen.f.Size(s.tier >= 3 ? 22 : 12));
  pen.Ink(pen.Bar(0, 30, 0, -104, 8),
          Paint::Linear(pen.P(-4, 0), Shade(kWood, 0.3f), pen.P(4, 0), kWood));
  // The crown goes down before the orb, which then sits in front of its prongs.
  pen.Ink(pen.Poly({{-4, -98},
                    {-18, -118},
                    {-16, -136},
                    {-10, -118},
                    {0, -106},
                    {10, -118},
                    {16, -136},
                    {18, -118},
                    {4, -98}}),
          s.tier >= 2 ? Paint(kGold) : Paint(Rgb(0xa7adbb)));
  pen.Ink(orb, Paint::Radial(pen.P(-5, -128), pen.f.Size(18), Shade(s.element, 0.75f), s.element));
  pen.p.Fill(pen.Dot(-5, -128, 4), kWhite.WithAlpha(0.85f));
  pen.Ink(pen.Bar(-6, -20, 6, -20, 4), kLeather);
}

void TwinBlade(const Pen& pen, const WeaponStyle& s) {
  Shape blade = pen.Poly({{-6, -4}, {6, -4}, {9, -40}, {2, -74}, {-6, -46}});
  Aura(pen, blade, s);
  pen.Ink(pen.Bar(0, 16, 0, 0, 7), kLeather);
  pen.Ink(pen.Dot(0, 19, 4.5f), kGold);
  pen.Ink(blade, pen.Sheen(-6, 0, 9, 0, Metal(s)));
  pen.p.Fill(pen.Bar(1, -8, 3, -58, 2), kWhite.WithAlpha(0.7f));
  // Painted over the blade's base and the top of the handle to hide the joint.
  pen.Ink(pen.Poly({{-13, 2}, {13, 2}, {10, -5}, {-10, -5}}),
          s.tier >= 2 ? Paint(kGold) : Paint(Rgb(0x8d94a3)));
  Gem(pen, 0, -2, 3.5f, s);
}

}  // namespace

WeaponStyle StyleFromName(std::string_view name) {
  std::string n = Lower(name);
  WeaponStyle style;
  struct Word {
    const char* word;
    WeaponKind kind;
  };
  static constexpr Word kKinds[] = {
      {"twin", WeaponKind::kTwinBlade},   {"dual", WeaponKind::kTwinBlade},
      {"dagger", WeaponKind::kTwinBlade}, {"knife", WeaponKind::kTwinBlade},
      {"axe", WeaponKind::kAxe},          {"spear", WeaponKind::kSpear},
      {"lance", WeaponKind::kSpear},      {"bow", WeaponKind::kBow},
      {"staff", WeaponKind::kStaff},      {"rod", WeaponKind::kStaff},
      {"wand", WeaponKind::kStaff},       {"sword", WeaponKind::kSword},
      {"blade", WeaponKind::kSword},
  };
  // The word that occurs earliest in the name wins, whatever its row: in "twin_blade_3" twin at 0
  // beats blade at 5. npos is the largest size_t, so a word that is not found never passes the
  // test, and a name without a match keeps the default kind.
  size_t best = std::string::npos;
  for (const Word& w : kKinds) {
    size_t at = n.find(w.word);
    if (at < best) {
      best = at;
      style.kind = w.kind;
    }
  }
  // Takes the last run of digits as the tier: in "sword_12_a" end is 7 and begin is 6, giving 12.
  // Names without digits keep the default tier.
  size_t end = n.find_last_of("0123456789");
  if (end != std::string::npos) {
    size_t begin = n.find_last_not_of("0123456789", end);
    // npos means digits reach back to the start of the name.
    begin = begin == std::string::npos ? 0 : begin + 1;
    // At most six digits of the run are read, so stoi can't overflow; the clamp then turns 0 into
    // 1 and 250 into 99.
    style.tier =
        std::clamp(std::stoi(n.substr(begin, std::min<size_t>(end - begin + 1, 6))), 1, 99);
  }
  struct Element {
    const char* word;
    uint32_t rgb;
  };
  static constexpr Element kElements[] = {
      {"fire", 0xff6a3d},    {"flame", 0xff6a3d},  {"ice", 0x6fd6ff},  {"water", 0x4aa8ff},
      {"thunder", 0xffe14d}, {"holy", 0xfff1a8},   {"dark", 0xa46bff}, {"wind", 0x7dffb0},
      {"poison", 0x9be35a},  {"blood", 0xff4d6d},  {"wood", 0x8fd16a}, {"iron", 0x9aa6b8},
      {"steel", 0x9fd8ff},   {"knight", 0x5a8dff},
  };
  bool found = false;
  // Here the row order decides, not the position in the name: "dark_fire" takes the fire colour
  // because that row comes first.
  for (const Element& e : kElements) {
    if (n.find(e.word) != std::string::npos) {
      style.element = Rgb(e.rgb);
      found = true;
      break;
    }
  }
  // The same lower-cased name gets the same hue each time. The remainder keeps the seed below 97;
  // a full 32-bit hash would leave no fraction in HueFor's float arithmetic.
  if (!found) style.element = HueFor(HashName(n) % 97, 0.7f, 1.0f);
  // The flag acts through Metal, which the bow and staff routines do not call; they colour their
  // wood themselves.
  style.wooden = n.find("wood") != std::string::npos && style.kind != WeaponKind::kBow &&
                 style.kind != WeaponKind::kStaff;
  return style;
}

void PaintWeapon(Painter& painter, const Frame& frame, const WeaponStyle& style) {
  // The rim scales with the weapon but not below 2.2 pixels: at scale 0.5 it would be 1.75 and is
  // raised to 2.2.
  Pen pen{painter, frame, std::max(2.2f, frame.Size(kOutline))};
  switch (style.kind) {
    case WeaponKind::kSword:
      Sword(pen, style);
      break;
    case WeaponKind::kAxe:
      Axe(pen, style);
      break;
    case WeaponKind::kSpear:
      Spear(pen, style);
      break;
    case WeaponKind::kBow:
      Bow(pen, style);
      break;
    case WeaponKind::kStaff:
      Staff(pen, style);
      break;
    case WeaponKind::kTwinBlade:
      TwinBlade(pen, style);
      break;
  }
}

ArtSprite DrawWeapon(const std::string& name, const WeaponStyle& style) {
  // Room for the longest kind (the spear) and the widest (bow and axe) plus a glow.
  Image img(120, 220);
  // The bow is held at its middle; everything else near the lower end.
  Point grip = style.kind == WeaponKind::kBow ? Point{36, 110} : Point{60, 170};
  Painter painter(img);
  // No turn and scale 1, so a local unit is one pixel and the sword's tip at y -126 lands on image
  // y 44.
  PaintWeapon(painter, Frame{grip, 0, 1}, style);
  // The grip is both frame origin and pivot, so the sprite turns about the point where it is held.
  return {name, std::move(img), grip, kPixelsPerUnit};
}

}  // namespace pa::art
