#pragma once

// The player's character as the top menu shows it: the body of its equipment number and the
// equipped weapons in its hands, put together from the procedural sprites. It follows the
// equipped item, so a change in the item menu shows on the next look.

#include <string>

#include "platform/engine.h"

namespace pa::content::menus {

class CharacterPreview : public Component {
 public:
  // Design units per world unit of the art.
  float scale = 300;

  void OnEnable() override;
  void LateUpdate() override;
  // Builds the parts again when the equipped item differs from the one shown.
  void Refresh();

 private:
  void Rebuild(int equipNo, const std::string& weapon, const std::string& weaponLeft);
  void AddPart(const SpriteRef& sprite, float x, float y);

  std::string shown_;
  bool built_ = false;
};

}  // namespace pa::content::menus
