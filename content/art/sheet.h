#pragma once

#include <string>
#include <vector>

#include "content/art/image.h"
#include "content/art/shape.h"

namespace pa::art {

// One drawn sprite: its picture, the pivot (in pixels from the top-left corner) that sits on the
// object's position, and its density.
struct ArtSprite {
  std::string name;
  Image image;
  Point pivot;
  float pixels_per_unit = 128;
  // Corners kept unstretched when a UI image is resized (left, top, right, bottom in pixels);
  // all zero for sprites that scale as a whole.
  float border[4] = {0, 0, 0, 0};
};

// What one resource path holds: a single sprite, or a sheet of several whose names share the
// path's last part ("chara_0007_0" ... "chara_0007_6" under "Player/Textures/chara_0007").
struct ArtSheet {
  std::string path;
  std::vector<ArtSprite> sprites;
};

// The sprite cut down to the box of its visible pixels, its pivot kept on the same spot of the
// picture: drawing then blends no empty margins. Fully empty sprites keep one pixel.
ArtSprite Trimmed(const ArtSprite& sprite);

// The last part of a resource path: "item/icon/item_3" gives "item_3".
std::string LeafName(const std::string& path);

// All sprites of a sheet side by side on one picture, for looking at the art.
Image ContactSheet(const std::vector<ArtSheet>& sheets, int columns, int cell);

}  // namespace pa::art
