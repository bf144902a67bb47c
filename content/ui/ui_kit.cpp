/*
 * Provides the building blocks the screens are laid out with. Everything starts from one of two
 * shapes, a centred element of fixed size or one stretched over its parent, and the other helpers
 * add a canvas, image or text to it. The pointer returned lets the caller adjust what the helper
 * set, such as turning touches off.
 */
#include "content/ui/ui_kit.h"

#include "content/art/art_catalogue.h"

namespace pa::content::ui {

// An unchecked cast: valid for objects made with CreateUI, wrong for one with a plain Transform.
RectTransform* RectOf(GameObject* object) {
  return static_cast<RectTransform*>(object->transform());
}

GameObject* MakeCanvas(const std::string& name, int sortingOrder, Transform* parent) {
  GameObject* object = MakeStretched(name, parent);
  object->AddComponent<Canvas>()->SetSortingOrder(sortingOrder);
  return object;
}

GameObject* MakeGroup(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  GameObject* object = GameObject::CreateUI(name, parent);
  // Anchors and pivot are all at the centre, so resizing the parent leaves the offset from its
  // middle unchanged.
  RectOf(object)->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
  return object;
}

GameObject* MakeStretched(const std::string& name, Transform* parent) {
  GameObject* object = GameObject::CreateUI(name, parent);
  RectOf(object)->Stretch();
  return object;
}

Image* MakeFullScreenImage(const std::string& name, Transform* parent, Color color) {
  auto* image = MakeStretched(name, parent)->AddComponent<Image>();
  image->SetSprite(Resources::LoadSprite(art::paths::kWhite));
  image->SetColor(color);
  return image;
}

Text* MakeLabel(const std::string& name, Transform* parent, const std::string& text, int fontSize,
                Vector2 position, Vector2 size, Color color, TextAnchor alignment) {
  auto* label = MakeGroup(name, parent, position, size)->AddComponent<Text>();
  label->SetText(text);
  label->SetFontSize(fontSize);
  label->SetColor(color);
  label->SetAlignment(alignment);
  // Keeps a caption from catching the touch meant for the button or panel under it.
  label->SetRaycastTarget(false);
  return label;
}

// Leaves the touch setting alone; builders that use it as plain decoration call
// SetRaycastTarget(false) themselves.
Image* MakeSprite(const std::string& name, Transform* parent, const std::string& spritePath,
                  Vector2 position, Vector2 size, Color color) {
  auto* image = MakeGroup(name, parent, position, size)->AddComponent<Image>();
  image->SetSprite(Resources::LoadSprite(spritePath));
  image->SetType(Image::Type::Sliced);
  image->SetColor(color);
  return image;
}

Image* MakePicture(const std::string& name, Transform* parent, const std::string& spritePath,
                   Vector2 position, Vector2 size) {
  auto* image = MakeGroup(name, parent, position, size)->AddComponent<Image>();
  image->SetSprite(Resources::LoadSprite(spritePath));
  // Used in place of slicing: the picture fits inside the size without distortion, so it may leave
  // part of the box empty.
  image->SetPreserveAspect(true);
  image->SetRaycastTarget(false);
  return image;
}

Image* MakeButton(const std::string& name, Transform* parent, const std::string& spritePath,
                  const std::string& caption, int fontSize, Vector2 position, Vector2 size) {
  Image* button = MakeSprite(name, parent, spritePath, position, size);
  // The caption has the button's full size and is lifted 4 units from its centre. Being a child,
  // it moves with the button.
  MakeLabel("Label", button->transform(), caption, fontSize, {0, 4}, size)->SetBold(true);
  return button;
}

}  // namespace pa::content::ui
