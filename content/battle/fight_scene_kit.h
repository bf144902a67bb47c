#pragma once

// What every fight scene is built with: sprites placed on the field, a tiled ground, the
// camera that follows the player, and the screen with name plates, floating logs, the
// movement panel, the return and auto buttons and the dialog.

#include "platform/engine.h"

class GameManager;

namespace pa::content::battle {

// 160 design pixels per unit: the screen shows 5.6 x 10 units of the field, so a fight reads
// on a phone and the field is larger than the screen both ways.
inline constexpr float kFightPixelsPerUnit = 160;

SpriteRenderer* PlaceSprite(const char* name, Transform* parent, const SpriteRef& sprite,
                            Vector2 at, int order, Color tint = Color::white());
// Tiles of `tile` over `area` and one unit beyond, so the edges stand on it.
void TileGround(Transform* field, const char* tile, Rect area, int order,
                Color tint = Color::white());
// The main camera with the portrait shape, the follower and a breathing light.
GameObject* BuildFollowCamera(Color background, Vector2 start);
// Pins an element to a corner of its parent: `corner` is (0|1, 0|1), `offset` goes inwards.
void AnchorAt(GameObject* object, Vector2 corner, Vector2 offset);

// A hit-point bar: a frame, a fill from the left and the numbers over it; hidden until its
// gauge shows it.
struct HpBar {
  GameObject* frame;
  Image* fill;
  Text* text;
};
HpBar MakeHpBar(Transform* canvas, const char* name, Vector2 size, Color fillTint, int fontSize);

// The screen's canvas with the name plates, the floating logs and the movement panel; a scene
// adds its own panels to it, then the buttons.
Transform* BuildFightCanvas(GameManager& game);
// The return and auto buttons and, over everything, the dialog.
void AddFightButtons(Transform* canvas, GameManager& game);

}  // namespace pa::content::battle
