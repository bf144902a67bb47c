#pragma once

namespace pa {
class GameObject;
class Transform;
}  // namespace pa

namespace pa::content::menus {

// The Event menu's panel on `parent`, named "EventMenu": the boss, the battle button and the
// text shown when no boss is out.
GameObject* BuildEventMenu(Transform* parent);

}  // namespace pa::content::menus
