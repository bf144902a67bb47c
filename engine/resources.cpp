// Templates and sprites by resource path.

#include <algorithm>
#include <map>

#include <spdlog/spdlog.h>

#include "engine/world.h"

namespace pa {

namespace {
// What a sprite path holds: its sprites, or the provider that has not painted them yet.
struct SpriteEntry {
  // Stays empty until the provider has run, and also after a painting that failed.
  std::vector<SpriteRef> sprites;
  // Null for sprites registered directly and from the moment painting starts, so a set provider
  // means "not painted yet".
  SpriteProvider provider;
  // Stops a provider from loading its own path, and lets Painted notice that the entry was
  // replaced while the provider ran.
  bool painting = false;
};
// std::less<> lets a string_view be looked up without building a std::string. A std::map keeps its
// nodes in place, so registering other paths leaves pointers into an entry valid.
struct Registry {
  std::map<std::string, std::shared_ptr<const detail::TemplateData>, std::less<>> templates;
  std::map<std::string, SpriteEntry, std::less<>> sprites;
};
// Built on first use and kept for the life of the process, so registrations do not depend on a
// World and outlast any Runtime.
Registry& Reg() {
  static Registry r;
  return r;
}
}  // namespace

static void AddTemplate(std::string path, TemplateBuilder builder, bool ui) {
  auto data = std::make_shared<detail::TemplateData>();
  data->path = path;
  const auto slash = path.rfind('/');
  // The name is what follows the last slash: "UI/Panel" gives "Panel", and a path without a slash
  // is used whole.
  data->name = slash == std::string::npos ? path : path.substr(slash + 1);
  data->builder = std::move(builder);
  data->ui = ui;
  Reg().templates[std::move(path)] = std::move(data);
}

void Resources::RegisterTemplate(std::string path, TemplateBuilder builder) {
  AddTemplate(std::move(path), std::move(builder), false);
}

void Resources::RegisterUITemplate(std::string path, TemplateBuilder builder) {
  AddTemplate(std::move(path), std::move(builder), true);
}

Template Resources::LoadTemplate(std::string_view path) {
  auto& t = Reg().templates;
  auto it = t.find(path);
  // An unknown path is not logged here; the caller gets a default-constructed Template.
  return it == t.end() ? Template() : Template(it->second);
}

void Resources::RegisterSprite(std::string path, SpriteRef sprite) {
  // Replaces the whole entry, which also resets painting to false. Painted relies on that to
  // recognise a registration made while a provider runs.
  Reg().sprites[std::move(path)] = SpriteEntry{{std::move(sprite)}, nullptr};
}

void Resources::RegisterSpriteSheet(std::string path, std::vector<SpriteRef> sprites) {
  Reg().sprites[std::move(path)] = SpriteEntry{std::move(sprites), nullptr};
}

void Resources::RegisterSpriteProvider(std::string path, SpriteProvider provider) {
  Reg().sprites[std::move(path)] = SpriteEntry{{}, std::move(provider)};
}

// The painted sprites of the path, painting them now if this is the first load; null when the
// path is unknown.
static const std::vector<SpriteRef>* Painted(std::string_view path) {
  auto& s = Reg().sprites;
  auto it = s.find(path);
  if (it == s.end()) return nullptr;
  if (it->second.painting) {
    // A provider asking for its own path would otherwise never finish.
    spdlog::error("engine: sprite \"{}\" loaded while it is being painted", path);
    return nullptr;
  }
  if (!it->second.provider) return &it->second.sprites;
  // Taken out before it runs: it runs once whatever happens, and may register other paths.
  SpriteProvider provider = std::move(it->second.provider);
  // A moved-from std::function is not guaranteed to be empty, so it is cleared by hand; otherwise
  // a later load might take the entry for an unpainted one.
  it->second.provider = nullptr;
  it->second.painting = true;
  std::vector<SpriteRef> sprites;
  std::string failure;
  try {
    sprites = provider();
    // An empty list and a null sprite count as failures just like an exception. The path then
    // keeps an empty list, so later loads find nothing and do not run the provider again.
    if (sprites.empty())
      failure = "it gave no sprites";
    else if (std::find(sprites.begin(), sprites.end(), nullptr) != sprites.end())
      failure = "it gave a null sprite";
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown exception";
  }
  if (!failure.empty()) {
    spdlog::error("engine: painting sprite \"{}\" failed: {}", path, failure);
    sprites.clear();
  }
  // Looked up again because the provider ran in between and may have changed the registry.
  it = s.find(path);
  if (it == s.end()) return nullptr;
  // Registered afresh while painting: the newer registration wins.
  if (!it->second.painting) return Painted(path);
  it->second.painting = false;
  it->second.sprites = std::move(sprites);
  // Points into the registry and holds until the path is registered again, so the two load
  // functions copy from it at once.
  return &it->second.sprites;
}

SpriteRef Resources::LoadSprite(std::string_view path) {
  const std::vector<SpriteRef>* sprites = Painted(path);
  return !sprites || sprites->empty() ? nullptr : sprites->front();
}

std::vector<SpriteRef> Resources::LoadAllSprites(std::string_view path) {
  const std::vector<SpriteRef>* sprites = Painted(path);
  return sprites ? *sprites : std::vector<SpriteRef>{};
}

SpriteRef Resources::MakeSprite(std::shared_ptr<const Texture> texture, float pixelsPerUnit,
                                Vector2 pivot) {
  auto s = std::make_shared<Sprite>();
  if (texture) {
    s->name = texture->name;
    s->rect = {0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)};
  }
  // Moved only now, since the name and size above are still read from it.
  s->texture = std::move(texture);
  s->pivot = pivot;
  s->pixelsPerUnit = pixelsPerUnit;
  return s;
}

// Creates the root, lets the template's builder fill it and wakes the result. A builder may
// instantiate further templates: those calls only raise buildDepth further, and the waking is left
// to the outermost call, when the whole tree exists. A null position or rotation leaves that part
// to the builder.
static GameObject* Build(const Template& original, Transform* parent, const Vector3* position,
                         const Quaternion* rotation) {
  World& w = TheWorld();
  if (!original) {
    spdlog::error("engine: Instantiate of an empty template");
    return nullptr;
  }
  const detail::TemplateData* data = original.data();
  ++w.buildDepth;
  GameObject* root = data->ui ? GameObject::CreateUI(data->name + "(Clone)", parent)
                              : GameObject::Create(data->name + "(Clone)", parent);
  if (parent) w.builtRoots.push_back(root);
  // Placed before the builder runs as well as after it, so the builder can already read the
  // requested placement.
  if (position) root->transform()->SetPosition(*position);
  if (rotation) root->transform()->SetRotation(*rotation);
  try {
    if (data->builder) data->builder(*root);
  } catch (const std::exception& e) {
    // The root is kept after a failed build, with whatever the builder had added so far, and is
    // woken and returned like any other.
    spdlog::error("engine: building template \"{}\" failed: {}", data->path, e.what());
  }
  // A builder that places the root itself is overridden by the caller's placement.
  if (position) root->transform()->SetPosition(*position);
  if (rotation) root->transform()->SetRotation(*rotation);
  --w.buildDepth;
  if (w.buildDepth == 0) {
    // Moved out first, so that an Instantiate made during waking, which adds to builtRoots, cannot
    // change the list being walked. The entries are handles; one whose object is already gone
    // gives null and is skipped.
    auto roots = std::move(w.builtRoots);
    w.builtRoots.clear();
    for (auto& r : roots)
      if (GameObject* o = r.get()) WakeObject(o);
  }
  return Handle<GameObject>(root).get();
}

GameObject* Object::Instantiate(const Template& original, Vector3 position, Quaternion rotation,
                                Transform* parent) {
  return Build(original, parent, &position, &rotation);
}

GameObject* Object::Instantiate(const Template& original, Transform* parent) {
  return Build(original, parent, nullptr, nullptr);
}

}  // namespace pa
