#pragma once

class Dialog;
class ItemMenu;

namespace pa {
class Transform;
}

namespace pa::content::menus {

// The item menu: seven slot buttons along the top, below them the status panel of a held item
// (with every button that acts on it) or the Pandora panel of a free slot, and the save notice.
ItemMenu* BuildItemMenu(Transform* parent, Dialog* dialog);

}  // namespace pa::content::menus
