/*
 * Opens the event panel and asks the cloud for live bosses. The answer arrives in a callback that
 * shows either the battle button or the error text, and clicking the button loads the event scene.
 */
#include "game/menus/event_menu.h"

#include <vector>

#include "game/menus/menu_panel.h"
#include "game/records/event_boss.h"
#include "platform/cloud.h"

using Lattice::Input::InputExtensions;

namespace {

void Show(pa::Component* element, bool shown) {
  if (element) element->gameObject()->SetActive(shown);
}

}  // namespace

void EventMenu::Awake() {
  if (auto* sender = InputExtensions::OnTouchEvent(battleButton.get()))
    sender->clickEvent.Add(this, &EventMenu::StartEvent);
  Show(errorText.get(), false);
  Show(battleButton.get(), false);
  if (TweenAnimation* t = tweenOpen.get()) t->SetUp();
  gameObject()->SetActive(false);
}

void EventMenu::Open() {
  ShowMenuPanel(gameObject(), tweenOpen.get());
  CheckEvent();
}

void EventMenu::Close() {
  HideMenuPanel(gameObject(), tweenOpen.get());
}

void EventMenu::CheckEvent() {
  // Within 60 seconds of a successful answer the panel keeps the result it already shows.
  if (pa::Time::time() - updateTime <= QUERY_INTERVAL) return;
  pa::Handle<EventMenu> self(this);
  // The answer may come after the menu is gone, so the callback holds a handle and checks it
  // first.
  pa::Cloud().Find(EventBossRecord::LiveQuery(),
                   [self](const pa::CloudError& error, std::vector<pa::CloudObjectPtr> found) {
                     EventMenu* menu = self.get();
                     if (!menu) return;
                     if (error) pa::Debug::LogWarning("EventMenu: " + error.message);
                     const bool open = !error && !found.empty();
                     Show(menu->errorText.get(), !open);
                     Show(menu->battleButton.get(), open);
                     // A failed query leaves the old time in place, so it does not hold back the
                     // next opening's query.
                     if (!error) menu->updateTime = pa::Time::time();
                   });
}

void EventMenu::StartEvent(Lattice::Input::TouchEventArgs) {
  StartGameScene("event");
}
