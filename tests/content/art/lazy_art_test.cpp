// The art registered on demand: the same pictures as drawing it all at once, under the same
// paths and templates, each drawn once when first loaded.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/art/art_catalogue.h"
#include "content/art/character_art.h"
#include "content/art/register_art.h"
#include "engine/runtime.h"
#include "platform/engine.h"

namespace pa::art {
namespace {

// Both tests use this request. It repeats an icon and includes the number 0, so drawing on demand
// has to merge and skip entries just as DrawArt does.
ArtRequest SmallRequest() {
  ArtRequest request;
  request.icons = {"empty", "sword_1_wood", "sword_1_wood"};
  request.weapons = {"sword_1_wood", ""};
  request.equipNumbers = {0, 4};
  request.bosses = {2, 3};
  return request;
}

// Refs and textures are tested before they are dereferenced, so a missing sprite gives false
// instead of a crash; two null refs do not count as the same either.
bool SamePixels(const SpriteRef& a, const SpriteRef& b) {
  return a && b && a->texture && b->texture && a->texture->width == b->texture->width &&
         a->texture->height == b->texture->height && a->texture->pixels == b->texture->pixels &&
         a->pivot.x == b->pivot.x && a->pivot.y == b->pivot.y && a->name == b->name;
}

TEST(ArtOnDemand, EveryPathLoadsWhatDrawingItAllAtOnceGives) {
  const ArtRequest request = SmallRequest();
  const std::vector<ArtJob> jobs = ArtJobs(request);
  const std::vector<ArtSheet> eager = DrawArt(request, 2);
  // Jobs and sheets are paired by index below, so both lists need the same length and the same
  // order.
  ASSERT_EQ(jobs.size(), eager.size());
  RegisterArtOnDemand(request);
  for (size_t i = 0; i < eager.size(); ++i) {
    ASSERT_EQ(jobs[i].path, eager[i].path);
    // The painting under test happens behind this call; the expected sprites are built directly
    // from the eager sheets, without going through Resources.
    std::vector<SpriteRef> loaded = Resources::LoadAllSprites(eager[i].path);
    ASSERT_EQ(loaded.size(), eager[i].sprites.size()) << eager[i].path;
    for (size_t k = 0; k < loaded.size(); ++k)
      EXPECT_TRUE(SamePixels(loaded[k], MakeArtSprite(eager[i].sprites[k])))
          << eager[i].path << " #" << k;
    // Compares the refs themselves rather than the pixels: an identical picture painted a second
    // time would not do.
    EXPECT_EQ(Resources::LoadSprite(eager[i].path), loaded.front())
        << "painted once and kept: " << eager[i].path;
  }
  EXPECT_EQ(Resources::LoadAllSprites(CharacterSheetPath(4)).size(), 7u);
  EXPECT_EQ(Resources::LoadSprite(CharacterSheetPath(5)), nullptr) << "not requested";
  EXPECT_EQ(Resources::LoadSprite(IconPath("")), nullptr);
}

TEST(ArtOnDemand, TemplatesShowTheSpriteLoadedUnderTheirPath) {
  Runtime runtime;
  RegisterArtOnDemand(SmallRequest());
  struct Case {
    const char* templatePath;
    std::string spritePath;
  };
  for (const Case& c : {Case{"Weapon/sword_1_wood", WeaponSpritePath("sword_1_wood")},
                        Case{"effect/effect_0003", EffectPath(3)}}) {
    // Each template is loaded and instantiated before its sprite is asked for by path, so the
    // template's own way to the picture is covered too.
    Template t = Resources::LoadTemplate(c.templatePath);
    ASSERT_TRUE(t) << c.templatePath;
    GameObject* a = Object::Instantiate(t, {0, 0, 0});
    GameObject* b = Object::Instantiate(t, {1, 0, 0});
    ASSERT_TRUE(a && b);
    SpriteRef sprite = Resources::LoadSprite(c.spritePath);
    ASSERT_NE(sprite, nullptr) << c.spritePath;
    // Both instances must hold the very sprite the path gives, so copies of a template share one
    // picture instead of each having its own.
    EXPECT_EQ(a->GetComponent<SpriteRenderer>()->sprite(), sprite) << c.templatePath;
    EXPECT_EQ(b->GetComponent<SpriteRenderer>()->sprite(), sprite) << c.templatePath;
  }
  EXPECT_FALSE(Resources::LoadTemplate("Weapon/"));
}

}  // namespace
}  // namespace pa::art
