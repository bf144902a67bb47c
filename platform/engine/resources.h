#pragma once

// Resources by path: object templates (builder functions) and sprites drawn into CPU textures.
// Loading an unknown path gives an empty result, never an error. Sprites may be registered
// ready-made or as a provider that paints them the first time their path is loaded.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace pa {

class GameObject;

// RGBA8 pixels, rows from the top. Presenters upload a texture when first drawn and again
// whenever `version` changes.
struct Texture {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4
  std::uint32_t version = 0;

  Texture() = default;
  Texture(std::string name_, int w, int h)
      : name(std::move(name_)),
        width(w),
        height(h),
        pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0) {}
  std::uint8_t* PixelAt(int x, int y) {
    return pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x)) *
                               4;
  }
};

// A rectangle of a texture with its pivot. `rect` is in texture pixels with y counted from the
// top row; `pivot` is normalised within the rect (0.5, 0.5 is the centre, y up).
struct Sprite {
  std::string name;
  std::shared_ptr<const Texture> texture;
  Rect rect;
  Vector2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;

  // Size in world units.
  Vector2 worldSize() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
};
using SpriteRef = std::shared_ptr<const Sprite>;

// Fills a new template root (named after the last segment of the path) with components and
// children. Runs once per Instantiate.
using TemplateBuilder = std::function<void(GameObject& root)>;

// Paints the sprites of one path: a single sprite, or a sheet in order. An empty result, a null
// sprite or an exception counts as a failure.
using SpriteProvider = std::function<std::vector<SpriteRef>()>;

namespace detail {
struct TemplateData {
  std::string path;
  std::string name;
  TemplateBuilder builder;
  bool ui = false;  // the root gets a RectTransform
};
}  // namespace detail

class Template {
 public:
  Template() = default;
  explicit Template(std::shared_ptr<const detail::TemplateData> data) : data_(std::move(data)) {}
  explicit operator bool() const { return static_cast<bool>(data_); }
  const detail::TemplateData* data() const { return data_.get(); }
  std::string_view path() const {
    return data_ ? std::string_view(data_->path) : std::string_view();
  }

 private:
  std::shared_ptr<const detail::TemplateData> data_;
};

namespace Resources {
void RegisterTemplate(std::string path, TemplateBuilder builder);
// The same for a user-interface element: the root has a RectTransform.
void RegisterUITemplate(std::string path, TemplateBuilder builder);
Template LoadTemplate(std::string_view path);

void RegisterSprite(std::string path, SpriteRef sprite);
// A sheet of named sprites under one path, e.g. "Player/Textures/chara_0007" with sprites
// "chara_0007_0" ... "chara_0007_6".
void RegisterSpriteSheet(std::string path, std::vector<SpriteRef> sprites);
// The path's sprites are painted by `provider` on the first load of the path and kept, so they
// are painted at most once per run and cost nothing until asked for. A provider that fails
// logs an error and the path loads empty from then on. Registering the same path again in any
// form replaces what was there.
void RegisterSpriteProvider(std::string path, SpriteProvider provider);
// The sprite at the path (a sheet gives its first sprite); null when unknown.
SpriteRef LoadSprite(std::string_view path);
// Every sprite of the sheet at the path (one for a single sprite); empty when unknown.
std::vector<SpriteRef> LoadAllSprites(std::string_view path);

// A sprite covering a whole new texture, as the art kit makes them.
SpriteRef MakeSprite(std::shared_ptr<const Texture> texture, float pixelsPerUnit = 100,
                     Vector2 pivot = {0.5f, 0.5f});
}  // namespace Resources

}  // namespace pa
