/*
 * Checks the drawn art from names down to pixels: weapon names become a kind, tier and colour,
 * character numbers become sheets of seven parts, and a whole request becomes a list of sheets
 * with unique paths. HasInk is the common test for a picture that is not blank. The tests share no
 * state, since each draws its own sheets, and the last one draws the same request twice to compare
 * thread counts.
 */
#include "content/art/art_catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "content/art/character_art.h"
#include "content/art/weapon_art.h"

namespace pa::art {
namespace {

// A pixel counts only with alpha above 60 of 255, so a picture of nothing but faint haze is still
// blank. The scan stops at the first hit.
bool HasInk(const Image& img) {
  for (int y = 0; y < img.Height(); ++y)
    for (int x = 0; x < img.Width(); ++x)
      if (img.Pixel(x, y)[3] > 60) return true;
  return false;
}

TEST(WeaponNames, GiveKindTierAndColour) {
  struct Case {
    const char* name;
    WeaponKind kind;
    int tier;
    bool wooden;
  };
  // The later rows are the edge cases. "bow_2_wood" ends in wood but is not wooden, "Axe02" has
  // its tier without underscores, "Dagger" has no digits and gets tier 1, and the unknown
  // "mystery" falls back to a sword of tier 1.
  for (const Case& c :
       {Case{"sword_1_wood", WeaponKind::kSword, 1, true},
        Case{"axe_3_blood", WeaponKind::kAxe, 3, false},
        Case{"spear_4_thunder", WeaponKind::kSpear, 4, false},
        Case{"bow_2_wood", WeaponKind::kBow, 2, false},
        Case{"staff_5_dark", WeaponKind::kStaff, 5, false},
        Case{"twin_5_ice", WeaponKind::kTwinBlade, 5, false},
        Case{"Dagger", WeaponKind::kTwinBlade, 1, false}, Case{"Axe02", WeaponKind::kAxe, 2, false},
        Case{"mystery", WeaponKind::kSword, 1, false}}) {
    WeaponStyle s = StyleFromName(c.name);
    EXPECT_EQ(s.kind, c.kind) << c.name;
    EXPECT_EQ(s.tier, c.tier) << c.name;
    EXPECT_EQ(s.wooden, c.wooden) << c.name;
  }
  // Elements are told apart by colour, not left to chance.
  EXPECT_GT(StyleFromName("sword_4_fire").element.r, 0.9f);
  EXPECT_GT(StyleFromName("sword_4_ice").element.b, 0.9f);
}

TEST(CharacterSheet, HoldsTheSevenPartsByName) {
  ArtSheet sheet = DrawCharacterSheet(7);
  EXPECT_EQ(sheet.path, "Player/Textures/chara_0007");
  // Stops the test on a wrong count, because the loop below indexes seven sprites.
  ASSERT_EQ(sheet.sprites.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(sheet.sprites[i].name, "chara_0007_" + std::to_string(i));
    EXPECT_TRUE(HasInk(sheet.sprites[i].image)) << i;
  }
  // Numbers are padded to four digits, so 12 becomes 0012, while a longer one such as 12345 keeps
  // all its digits.
  EXPECT_EQ(CharacterSheetPath(12), "Player/Textures/chara_0012");
  EXPECT_EQ(CharacterSheetPath(12345), "Player/Textures/chara_12345");
  // Every body slot finds its sprite by suffix; 4/5 and 6/7 share one.
  for (const CharacterPart& part : kCharacterParts) {
    // Counts the sprites whose name ends in the part's suffix. Exactly one means the suffix is
    // neither missing nor ambiguous.
    int found = 0;
    for (const ArtSprite& s : sheet.sprites)
      found += s.name.ends_with(part.suffix);
    EXPECT_EQ(found, 1) << part.slot;
  }
}

TEST(CharacterSheet, DiffersByEquipment) {
  ArtSheet a = DrawCharacterSheet(1), b = DrawCharacterSheet(2);
  const Image& ta = a.sprites[2].image;
  const Image& tb = b.sprites[2].image;
  ASSERT_EQ(ta.Width(), tb.Width());
  bool differs = false;
  // One differing red value is enough, and the flag in both loop conditions ends the search there.
  for (int y = 0; y < ta.Height() && !differs; ++y)
    for (int x = 0; x < ta.Width() && !differs; ++x)
      differs = ta.Pixel(x, y)[0] != tb.Pixel(x, y)[0];
  EXPECT_TRUE(differs);
}

TEST(Catalogue, DrawsEveryRequestedPathOnceWithInk) {
  ArtRequest request;
  // The request repeats an icon and the number 7, which must each give a single sheet, and
  // includes the number 0, which must give no character sheet.
  request.icons = {"empty", "sword_1_wood", "bow_4_wind", "sword_1_wood"};
  request.weapons = {"sword_1_wood", "", "twin_1_iron"};
  request.equipNumbers = {0, 1, 7, 7};
  request.bosses = {1, 2, 3};
  std::vector<ArtSheet> sheets = DrawArt(request, 4);
  std::map<std::string, const ArtSheet*> byPath;
  for (const ArtSheet& s : sheets) {
    // emplace reports false when the path is already in the map, which is how a second drawing
    // shows up. The map points into sheets, so that vector must not change while the map is used.
    EXPECT_TRUE(byPath.emplace(s.path, &s).second) << "drawn twice: " << s.path;
    for (const ArtSprite& sprite : s.sprites)
      EXPECT_TRUE(HasInk(sprite.image)) << s.path;
  }
  // The chest, keys, buttons and other entries from paths are not named in the request, yet must
  // be drawn with it.
  for (const char* path : {"item/icon/item_empty",
                           "item/icon/item_sword_1_wood",
                           "item/icon/item_bow_4_wind",
                           "Weapon/Textures/sword_1_wood",
                           "Weapon/Textures/twin_1_iron",
                           "Player/Textures/chara_0001",
                           "Player/Textures/chara_0007",
                           "Enemy/Textures/enemy_0001",
                           "Enemy/Textures/enemy_0002",
                           "Enemy/Textures/enemy_0003",
                           "effect/effect_0001",
                           "effect/effect_0007",
                           paths::kChest,
                           paths::kBarrier,
                           paths::kHealingMachine,
                           paths::kKey,
                           paths::kPowerKey,
                           paths::kButtonBlue,
                           paths::kPanel,
                           paths::kGaugeFill}) {
    EXPECT_TRUE(byPath.count(path)) << "missing " << path;
  }
  EXPECT_FALSE(byPath.count("Player/Textures/chara_0000"));
  EXPECT_FALSE(byPath.count("Weapon/Textures/"));
}

TEST(Catalogue, IsTheSameWhateverTheThreads) {
  ArtRequest request;
  request.icons = {"axe_2_steel"};
  request.equipNumbers = {3};
  // The sheets are compared index by index below, so the order must not depend on which thread
  // finishes first.
  std::vector<ArtSheet> one = DrawArt(request, 1), many = DrawArt(request, 8);
  ASSERT_EQ(one.size(), many.size());
  for (size_t i = 0; i < one.size(); ++i) {
    ASSERT_EQ(one[i].path, many[i].path);
    ASSERT_EQ(one[i].sprites.size(), many[i].sprites.size());
    for (size_t k = 0; k < one[i].sprites.size(); ++k) {
      const Image& a = one[i].sprites[k].image;
      const Image& b = many[i].sprites[k].image;
      ASSERT_TRUE(std::equal(a.Data(), a.Data() + a.Pitch() * a.Height(), b.Data())) << one[i].path;
    }
  }
}

}  // namespace
}  // namespace pa::art
