/*
 * Repaints the menu tabs when the open menu changes, comparing the menu's current value with the
 * last one marked.
 */
#include "content/menus/tab_highlight.h"

#include "content/art/art_catalogue.h"
#include "content/ui/ui_kit.h"

namespace pa::content::menus {

void TabHighlight::LateUpdate() {
  MainMenu* menu = mainMenu.get();
  if (!menu) return;
  const int open = static_cast<int>(menu->currentMenu);
  // marked_ starts at -1, so the first pass with a valid menu paints the tabs.
  if (open == marked_) return;
  marked_ = open;
  const SpriteRef active = Resources::LoadSprite(art::paths::kTabActive);
  const SpriteRef idle = Resources::LoadSprite(art::paths::kTab);
  for (std::size_t i = 0; i < menu->menuButtons.size(); ++i) {
    Image* tab = menu->menuButtons[i].get();
    if (!tab) continue;
    const bool on = static_cast<int>(i) == open;
    tab->SetSprite(on ? active : idle);
    tab->SetColor(on ? Color::white() : Color{0.85f, 0.85f, 0.9f, 1});
    RectTransform* rect = tab->rectTransform();
    Vector2 p = rect->anchoredPosition();
    // Sets an absolute height, so repeated switches don't add up; x is kept.
    rect->SetAnchoredPosition({p.x, on ? 12.0f : 0.0f});
  }
}

}  // namespace pa::content::menus
