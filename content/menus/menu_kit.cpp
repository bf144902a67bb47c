/*
 * Creates the basic UI elements and the open animation for menus. MakeGroup and MakeStretched make
 * the two kinds of element, one of fixed size and one that fills its parent; labels and sprites
 * are groups with a component added, and a button is a sprite with a label as its child.
 * AddOpenTweens puts a fade and a slide on an existing menu object.
 */
#include "content/menus/menu_kit.h"

#include "game/ui/tween_animation.h"
#include "game/ui/tween_canvas_group.h"
#include "game/ui/tween_position.h"

namespace pa::content::menus {

namespace {
constexpr float kPanelSlide = 0.3f;  // seconds a menu takes to slide and fade in
}  // namespace

RectTransform* RectOf(GameObject* object) {
  // The cast is unchecked, so pass only objects whose transform is a RectTransform, such as those
  // made with CreateUI.
  return static_cast<RectTransform*>(object->transform());
}

GameObject* MakeGroup(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  GameObject* object = GameObject::CreateUI(name, parent);
  RectOf(object)->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
  return object;
}

GameObject* MakeStretched(const std::string& name, Transform* parent) {
  GameObject* object = GameObject::CreateUI(name, parent);
  RectOf(object)->Stretch();
  return object;
}

Text* MakeLabel(const std::string& name, Transform* parent, const std::string& text, int fontSize,
                Vector2 position, Vector2 size, Color color, TextAnchor alignment) {
  auto* label = MakeGroup(name, parent, position, size)->AddComponent<Text>();
  label->SetText(text);
  label->SetFontSize(fontSize);
  label->SetColor(color);
  label->SetAlignment(alignment);
  // Labels let touches through, so a caption does not block the button under it.
  label->SetRaycastTarget(false);
  return label;
}

Image* MakeSprite(const std::string& name, Transform* parent, const std::string& spritePath,
                  Vector2 position, Vector2 size, Color color) {
  auto* image = MakeGroup(name, parent, position, size)->AddComponent<Image>();
  image->SetSprite(Resources::LoadSprite(spritePath));
  image->SetType(Image::Type::Sliced);
  image->SetColor(color);
  return image;
}

Image* MakeButton(const std::string& name, Transform* parent, const std::string& spritePath,
                  const std::string& caption, int fontSize, Vector2 position, Vector2 size) {
  Image* button = MakeSprite(name, parent, spritePath, position, size);
  MakeLabel("Label", button->transform(), caption, fontSize, {0, 4}, size)->SetBold(true);
  return button;
}

TweenAnimation* AddOpenTweens(GameObject* menu) {
  menu->AddComponent<CanvasGroup>();
  auto* fade = menu->AddComponent<TweenCanvasGroup>();
  fade->target = menu;
  fade->animationTime = kPanelSlide;
  fade->from = 0;
  fade->to = 1;
  auto* slide = menu->AddComponent<TweenPosition>();
  slide->target = menu;
  slide->animationTime = kPanelSlide;
  // The menu rests at offset 0, as MakeStretched leaves it, and starts 80 units lower; both tweens
  // take 0.3 seconds, so they end together.
  slide->from = {0, -80, 0};
  slide->to = {0, 0, 0};
  // Quick at first, settling gently.
  slide->curve = AnimationCurve({{0, 0, 0, 2}, {1, 1, 0, 0}});
  return menu->AddComponent<TweenAnimation>();
}

}  // namespace pa::content::menus
