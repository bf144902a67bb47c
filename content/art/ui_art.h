#pragma once

#include <string>

#include "content/art/color.h"
#include "content/art/sheet.h"

namespace pa::art {

// A pill-shaped button with a glossy top and a darker lip; nine-slice borders set so it
// stretches to any width.
ArtSprite DrawButton(const std::string& name, Color tone);
ArtSprite DrawRoundButton(const std::string& name, Color tone);
// A rounded panel: `dark` is the translucent in-game kind, otherwise a cream menu card.
ArtSprite DrawPanel(const std::string& name, bool dark);
// The frame of a gauge and its white fill, tinted by the image colour in use.
ArtSprite DrawGaugeFrame(const std::string& name);
ArtSprite DrawGaugeFill(const std::string& name);
ArtSprite DrawTab(const std::string& name, bool active);
ArtSprite DrawStickBase(const std::string& name);
ArtSprite DrawStickKnob(const std::string& name);
// A small solid white square: plain coloured rectangles and tinted fills.
ArtSprite DrawWhite(const std::string& name);
// A soft ground shadow under characters and objects.
ArtSprite DrawShadow(const std::string& name);
// A seamless ground tile of the arena: grass with paths of light and a few flowers.
ArtSprite DrawGroundTile(const std::string& name, Color grass);

}  // namespace pa::art
