#pragma once

class RankMenu;

namespace pa {
class Transform;
}

namespace pa::content::menus {

// The ranking board: ten rows of rank, level and name on one card.
RankMenu* BuildRankMenu(Transform* parent);

}  // namespace pa::content::menus
