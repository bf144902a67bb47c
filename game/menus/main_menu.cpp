/*
 * Wires the tab buttons to OpenMenu, which closes the current menu, remembers the new one, sets
 * the title and opens it. Buttons, menus and titles are matched by index, so the three lists must
 * keep the same order.
 */
#include "game/menus/main_menu.h"

#include <string>

#include "game/menus/i_menu.h"
#include "game/ui/touch_event_sender.h"

namespace {

// Gives null for an index outside the list, an object that is gone or one that carries no IMenu.
IMenu* MenuAt(const std::vector<pa::Handle<pa::GameObject>>& menus, int index) {
  if (index < 0 || index >= static_cast<int>(menus.size())) return nullptr;
  pa::GameObject* obj = menus[static_cast<std::size_t>(index)].get();
  return obj ? obj->GetComponent<IMenu>() : nullptr;
}

}  // namespace

void MainMenu::Awake() {
  pa::Handle<MainMenu> self(this);
  for (std::size_t i = 0; i < menuButtons.size(); ++i) {
    auto* sender = Lattice::Input::InputExtensions::OnTouchEvent(menuButtons[i].get());
    if (!sender) continue;
    const Menu menu = static_cast<Menu>(i);
    sender->clickEvent.Add([self, menu](Lattice::Input::TouchEventArgs) {
      if (MainMenu* m = self.get()) m->OpenMenu(menu);
    });
  }
}

void MainMenu::OpenMenu(Menu menu) {
  const int index = static_cast<int>(menu);
  IMenu* next = MenuAt(menus, index);
  if (!next) {
    // A tab without a menu behind it must not close the one the player is looking at.
    pa::Debug::LogError("MainMenu: no menu at index " + std::to_string(index));
    return;
  }
  // Choosing the current tab skips the close and goes straight to Open, which lets that menu
  // refresh itself.
  if (menu != currentMenu)
    if (IMenu* open = MenuAt(menus, static_cast<int>(currentMenu))) open->Close();
  currentMenu = menu;
  // A menu without a title entry clears the text, so the previous tab's title does not linger.
  if (pa::Text* t = titleText.get())
    t->SetText(index < static_cast<int>(title.size()) ? title[static_cast<std::size_t>(index)]
                                                      : std::string());
  next->Open();
}
