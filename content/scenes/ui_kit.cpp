/*
 * Creates the basic UI objects for scene builders: canvases, full-screen images, texts and sliced
 * images. Each helper makes a UI object, sizes its rectangle, adds one component and returns it,
 * or the object itself for a canvas. The engine's objects stay reachable through the returned
 * pointer for further changes.
 */
#include "content/scenes/ui_kit.h"

#include "content/art/art_catalogue.h"

namespace pa::content::ui {

namespace {
// The cast is unchecked, so the object must have a RectTransform; the callers here pass what
// CreateUI returned.
RectTransform* Rect(GameObject* object) {
  return static_cast<RectTransform*>(object->transform());
}
}  // namespace

GameObject* MakeCanvas(const std::string& name, int sortingOrder, Transform* parent) {
  GameObject* object = GameObject::CreateUI(name, parent);
  Rect(object)->Stretch();
  object->AddComponent<Canvas>()->SetSortingOrder(sortingOrder);
  return object;
}

Image* MakeFullScreenImage(const std::string& name, Transform* parent, Color color) {
  GameObject* object = GameObject::CreateUI(name, parent);
  Rect(object)->Stretch();
  auto* image = object->AddComponent<Image>();
  image->SetSprite(Resources::LoadSprite(art::paths::kWhite));
  image->SetColor(color);
  return image;
}

Text* MakeText(const std::string& name, Transform* parent, const std::string& text, int fontSize,
               Vector2 position, Vector2 size, Color color) {
  GameObject* object = GameObject::CreateUI(name, parent);
  // The three 0.5 pairs tie the element's centre to the parent's centre, so position {0, 0} is the
  // middle.
  Rect(object)->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
  auto* label = object->AddComponent<Text>();
  label->SetText(text);
  label->SetFontSize(fontSize);
  label->SetColor(color);
  label->SetRaycastTarget(false);
  return label;
}

Image* MakeSpriteImage(const std::string& name, Transform* parent, const char* spritePath,
                       Vector2 position, Vector2 size, Color color) {
  GameObject* object = GameObject::CreateUI(name, parent);
  Rect(object)->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
  auto* image = object->AddComponent<Image>();
  image->SetSprite(Resources::LoadSprite(spritePath));
  // Sliced drawing keeps the borders of the art from stretching when the size differs from the
  // picture's.
  image->SetType(Image::Type::Sliced);
  image->SetColor(color);
  return image;
}

}  // namespace pa::content::ui
