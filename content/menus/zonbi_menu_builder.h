#pragma once

class ZonbiMenu;

namespace pa {
class Transform;
}

namespace pa::content::menus {

// The Zonbi menu: a card with the zombie, the best stage and the points, a line for what keeps
// the game closed, and the battle button.
ZonbiMenu* BuildZonbiMenu(Transform* parent);

}  // namespace pa::content::menus
