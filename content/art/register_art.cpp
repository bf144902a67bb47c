#include "content/art/register_art.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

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

}  // namespace

void RegisterArt(const std::vector<ArtSheet>& sheets) {
  const std::string weapons = WeaponSpritePath("");
  for (const ArtSheet& sheet : sheets) {
    if (sheet.sprites.empty()) continue;
    if (sheet.sprites.size() == 1) {
      SpriteRef sprite = MakeArtSprite(sheet.sprites.front());
      Resources::RegisterSprite(sheet.path, sprite);
      std::string templatePath;
      int order = 0;
      bool effect = sheet.path.starts_with("effect/");
      if (sheet.path.starts_with(weapons)) {
        templatePath = "Weapon/" + sheet.path.substr(weapons.size());
        order = kWeaponOrder;
      } else if (effect) {
        templatePath = sheet.path;
        order = kEffectOrder;
      }
      if (templatePath.empty()) continue;
      Resources::RegisterTemplate(templatePath, [sprite, order, effect](GameObject& root) {
        auto* renderer = root.AddComponent<SpriteRenderer>();
        renderer->SetSprite(sprite);
        renderer->SetSortingOrder(order);
        if (effect) root.AddComponent<EffectMotion>();
      });
      continue;
    }
    std::vector<SpriteRef> sprites;
    for (const ArtSprite& art : sheet.sprites)
      sprites.push_back(MakeArtSprite(art));
    Resources::RegisterSpriteSheet(sheet.path, std::move(sprites));
  }
}

void DrawAndRegisterArt(const ArtRequest& request) {
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  RegisterArt(DrawArt(request, threads));
}

}  // namespace pa::art
