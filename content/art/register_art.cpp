#include "content/art/register_art.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "content/art/character_art.h"
#include "platform/engine.h"

namespace pa::art {

SpriteRef MakeArtSprite(const ArtSprite& drawn) {
  const ArtSprite art = Trimmed(drawn);
  auto texture = std::make_shared<Texture>(art.name, art.image.Width(), art.image.Height());
  std::copy_n(art.image.Data(), texture->pixels.size(), texture->pixels.begin());
  auto sprite = std::make_shared<Sprite>();
  sprite->name = art.name;
  sprite->texture = std::move(texture);
  sprite->rect = {0, 0, static_cast<float>(art.image.Width()),
                  static_cast<float>(art.image.Height())};
  // The art's pivot counts y from the top; the engine's from the bottom.
  sprite->pivot = {art.pivot.x / std::max(1, art.image.Width()),
                   1 - art.pivot.y / std::max(1, art.image.Height())};
  sprite->pixelsPerUnit = art.pixels_per_unit;
  return sprite;
}

namespace {

// Effects turn slowly and breathe, so a still frame of a ring still reads as magic.
class EffectMotion : public Component {
 public:
  void Update() override {
    float t = Time::time() - born_;
    transform()->SetLocalRotation(Quaternion::Euler(0, 0, -90.0f * t));
    float pulse = 1.0f + 0.08f * std::sin(t * 12.0f);
    transform()->SetLocalScale({pulse, pulse, 1});
  }
  void Start() override { born_ = Time::time(); }

 private:
  float born_ = 0;
};

constexpr int kEffectOrder = 20;

// The template that shows the sprite at `spritePath`, if that art has one: "Weapon/<name>" for a
// weapon sprite, the same path for an effect. The sprite is loaded when the template is first
// built, so registering it paints nothing.
void RegisterArtTemplate(const std::string& spritePath) {
  static const std::string weapons = WeaponSpritePath("");
  std::string templatePath;
  int order = 0;
  const bool effect = spritePath.starts_with("effect/");
  if (spritePath.starts_with(weapons)) {
    templatePath = "Weapon/" + spritePath.substr(weapons.size());
    order = kWeaponOrder;
  } else if (effect) {
    templatePath = spritePath;
    order = kEffectOrder;
  }
  if (templatePath.empty()) return;
  Resources::RegisterTemplate(templatePath, [spritePath, order, effect](GameObject& root) {
    auto* renderer = root.AddComponent<SpriteRenderer>();
    renderer->SetSprite(Resources::LoadSprite(spritePath));
    renderer->SetSortingOrder(order);
    if (effect) root.AddComponent<EffectMotion>();
  });
}

std::vector<SpriteRef> MakeArtSprites(const ArtSheet& sheet) {
  std::vector<SpriteRef> sprites;
  sprites.reserve(sheet.sprites.size());
  for (const ArtSprite& art : sheet.sprites)
    sprites.push_back(MakeArtSprite(art));
  return sprites;
}

}  // namespace

void RegisterArtOnDemand(const ArtRequest& request) {
  for (ArtJob& job : ArtJobs(request)) {
    Resources::RegisterSpriteProvider(
        job.path, [draw = std::move(job.draw)] { return MakeArtSprites(draw()); });
    RegisterArtTemplate(job.path);
  }
}

}  // namespace pa::art
