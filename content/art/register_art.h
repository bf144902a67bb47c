#pragma once

#include <vector>

#include "content/art/art_catalogue.h"
#include "content/art/sheet.h"
#include "platform/engine/resources.h"

namespace pa::art {

// The engine's sprite for a drawn one, trimmed of its empty margins.
SpriteRef MakeArtSprite(const ArtSprite& art);

// Registers every sheet of the request to be drawn the first time its path is loaded (start-up
// pays for none of it, a scene only for the art it shows, each sheet at most once), and the
// object templates that show art: "Weapon/<name>" for each weapon sprite and
// "effect/effect_000N" for each effect (the effect's sprite shares the path).
void RegisterArtOnDemand(const ArtRequest& request);

// The request for a catalogue: any rows with `iconPath`, `weaponPath`, `weaponPathLeft` and
// `equipNo` (the item tables), plus the boss template numbers.
template <class Rows>
ArtRequest RequestFromItemRows(const Rows& rows, std::vector<int> bosses) {
  ArtRequest request;
  for (const auto& row : rows) {
    request.icons.push_back(row.iconPath);
    request.weapons.push_back(row.weaponPath);
    request.weapons.push_back(row.weaponPathLeft);
    request.equipNumbers.push_back(row.equipNo);
  }
  request.bosses = std::move(bosses);
  return request;
}

}  // namespace pa::art
