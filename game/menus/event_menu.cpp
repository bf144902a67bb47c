/*
 * Asks the backend for a live event boss when the menu opens, then shows either the boss with its
 * battle button or the error text. Awake hides all four elements, so the first opening offers
 * nothing before an answer has come. Control runs from Open through CheckEvent to the query's
 * callback, which switches button and text and hands the first record found to ShowBoss. Openings
 * share updateTime: soon after a good answer, the panel keeps what that answer showed.
 */
#include "game/menus/event_menu.h"

#include <string>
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
  Show(bossImage.get(), false);
  Show(bossHpText.get(), false);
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
  // With an answer at 100 s, openings up to 160 s ask nothing. The first opening passes because
  // updateTime starts at -3600, and a failed query leaves updateTime alone, so the next opening
  // asks again.
  if (pa::Time::time() - updateTime <= QUERY_INTERVAL) return;
  // The answer comes later, so the callback holds a handle and gives up when the menu is gone.
  pa::Handle<EventMenu> self(this);
  pa::Cloud().Find(EventBossRecord::LiveQuery(),
                   [self](const pa::CloudError& error, std::vector<pa::CloudObjectPtr> found) {
                     EventMenu* menu = self.get();
                     if (!menu) return;
                     if (error) pa::Debug::LogWarning("EventMenu: " + error.message);
                     const bool open = !error && !found.empty();
                     Show(menu->errorText.get(), !open);
                     Show(menu->battleButton.get(), open);
                     if (!error) menu->ShowBoss(open ? found.front().get() : nullptr);
                     if (!error) menu->updateTime = pa::Time::time();
                   });
}

void EventMenu::ShowBoss(const pa::CloudObject* record) {
  std::string why;
  const auto boss = record ? EventBossRecord::Read(*record, why) : std::nullopt;
  if (record && !boss) pa::Debug::LogWarning("EventMenu: the boss record is unusable: " + why);
  Show(bossImage.get(), boss.has_value());
  Show(bossHpText.get(), boss.has_value());
  if (!boss) return;
  // A boss without a picture of its own is told by its hit points alone.
  if (pa::Image* image = bossImage.get()) {
    pa::SpriteRef look = bossLook ? bossLook(boss->enemyid) : nullptr;
    Show(image, look != nullptr);
    if (look) image->SetSprite(std::move(look));
  }
  if (pa::Text* text = bossHpText.get())
    text->SetText(EventBossRecord::HpText(boss->hp, boss->maxhp));
}

void EventMenu::StartEvent(Lattice::Input::TouchEventArgs) {
  StartGameScene("event");
}
