#pragma once

// The menu scene's menus: the tabbed main menu, the top menu, the panels of the menus still to
// come, and the dialog, laid out in the 900 x 1600 design space.

class Dialog;
class MainMenu;
class SettingManager;

namespace pa {
class GameObject;
class Transform;
}  // namespace pa

namespace pa::content::menus {

// Titles of the tabs, in the order of the main menu's `menus`.
inline constexpr const char* kMenuTitles[] = {"トップ", "アイテム", "ランキング", "イベント",
                                              "ゾンビ"};

// Builds everything on the menu scene's `canvas` and lets `settingManager` open the top menu
// once the player record is there.
MainMenu* BuildMenus(GameObject& canvas, SettingManager& settingManager);

// The game's yes/no dialog over the whole of `parent`, closed; build it after what it covers.
Dialog* BuildDialog(Transform* parent);
// The same box for a notice that leaves the player one way on: a single button, "Ok",
// captioned with what it does.
Dialog* BuildNotice(Transform* parent, const char* caption);

// The scenes this part of the game brings: "game", until the battles have one of their own.
void RegisterMenuScenes();

}  // namespace pa::content::menus
