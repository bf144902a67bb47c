#pragma once

// Small layout helpers shared by the scene builders: a canvas, stretched panels, texts.

#include <string>

#include "platform/engine.h"

namespace pa::content::ui {

GameObject* MakeCanvas(const std::string& name, int sortingOrder = 0, Transform* parent = nullptr);
// An image over the whole parent, in `color`, drawn with the plain white art piece.
Image* MakeFullScreenImage(const std::string& name, Transform* parent, Color color);
// A text placed by its centre at `position` in the parent (design units from the centre).
Text* MakeText(const std::string& name, Transform* parent, const std::string& text, int fontSize,
               Vector2 position, Vector2 size, Color color = Color::white());
// A panel or button image of the UI art at `position` with `size`.
Image* MakeSpriteImage(const std::string& name, Transform* parent, const char* spritePath,
                       Vector2 position, Vector2 size, Color color = Color::white());

}  // namespace pa::content::ui
