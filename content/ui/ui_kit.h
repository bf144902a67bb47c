#pragma once

// The layout kit of every scene and template builder: canvases, groups, labels, images and
// buttons, placed by their centre in design units from the parent's centre, and the palette
// the screens share.

#include <string>

#include "platform/engine.h"

namespace pa::content::ui {

inline constexpr Color kInk{0.15f, 0.12f, 0.10f, 1};
inline constexpr Color kGold{1.0f, 0.86f, 0.40f, 1};
inline constexpr Color kPaper{0.98f, 0.96f, 0.90f, 1};
inline constexpr Color kMuted{0.45f, 0.40f, 0.36f, 1};
inline constexpr Color kClear{0, 0, 0, 0};

RectTransform* RectOf(GameObject* object);
// A canvas over the whole parent (or the screen), drawn in `sortingOrder`.
GameObject* MakeCanvas(const std::string& name, int sortingOrder = 0, Transform* parent = nullptr);
// An empty element of `size` at `position`.
GameObject* MakeGroup(const std::string& name, Transform* parent, Vector2 position, Vector2 size);
// An element over the whole parent.
GameObject* MakeStretched(const std::string& name, Transform* parent);
// An image over the whole parent, in `color`, drawn with the plain white art piece.
Image* MakeFullScreenImage(const std::string& name, Transform* parent, Color color);
// A text that takes no touches.
Text* MakeLabel(const std::string& name, Transform* parent, const std::string& text, int fontSize,
                Vector2 position, Vector2 size, Color color = Color::white(),
                TextAnchor alignment = TextAnchor::MiddleCenter);
// A sliced image of the UI art; a ray target, as buttons and panels are.
Image* MakeSprite(const std::string& name, Transform* parent, const std::string& spritePath,
                  Vector2 position, Vector2 size, Color color = Color::white());
// A whole picture kept in its shape inside `size`, that takes no touches: icons, figures.
Image* MakePicture(const std::string& name, Transform* parent, const std::string& spritePath,
                   Vector2 position, Vector2 size);
// A button image with its caption.
Image* MakeButton(const std::string& name, Transform* parent, const std::string& spritePath,
                  const std::string& caption, int fontSize, Vector2 position, Vector2 size);

}  // namespace pa::content::ui
