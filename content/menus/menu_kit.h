#pragma once

// Layout helpers of the menu builders: every position is in design units from the parent's
// centre.

#include <string>

#include "platform/engine.h"

class TweenAnimation;

namespace pa::content::menus {

inline constexpr Color kInk{0.15f, 0.12f, 0.10f, 1};
inline constexpr Color kGold{1.0f, 0.86f, 0.40f, 1};
inline constexpr Color kPaper{0.98f, 0.96f, 0.90f, 1};
inline constexpr Color kMuted{0.45f, 0.40f, 0.36f, 1};
inline constexpr Color kClear{0, 0, 0, 0};

RectTransform* RectOf(GameObject* object);
// An empty element of `size` at `position`.
GameObject* MakeGroup(const std::string& name, Transform* parent, Vector2 position, Vector2 size);
// An element over the whole parent.
GameObject* MakeStretched(const std::string& name, Transform* parent);
Text* MakeLabel(const std::string& name, Transform* parent, const std::string& text, int fontSize,
                Vector2 position, Vector2 size, Color color = Color::white(),
                TextAnchor alignment = TextAnchor::MiddleCenter);
// A sliced image of the UI art; a ray target, as buttons and panels are.
Image* MakeSprite(const std::string& name, Transform* parent, const std::string& spritePath,
                  Vector2 position, Vector2 size, Color color = Color::white());
// A button image with its caption.
Image* MakeButton(const std::string& name, Transform* parent, const std::string& spritePath,
                  const std::string& caption, int fontSize, Vector2 position, Vector2 size);

// Every menu fades in while rising a little into place, and leaves the same way backwards.
TweenAnimation* AddOpenTweens(GameObject* menu);

}  // namespace pa::content::menus
