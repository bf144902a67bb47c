/*
 * Fills a fixed set of text lines with the ranking when the panel opens on missing or old data.
 * Open shows the panel first and then asks; the answer arrives later, writes the lines and stamps
 * updateTime, which holds back the next query.
 */
#include "game/menus/rank_menu.h"

#include <cstdio>

#include "game/menus/menu_panel.h"
#include "platform/cloud.h"
#include "platform/services.h"

void RankMenu::Awake() {
  gameObject()->SetActive(false);
}

void RankMenu::Open() {
  ShowMenuPanel(gameObject(), tweenOpen.get());
  // Game time starts at 0, where -3600 alone would be exactly an hour and not ask.
  if (!filled_ || pa::Time::time() - updateTime > UPDATE_SECONDS) Request();
}

void RankMenu::Close() {
  HideMenuPanel(gameObject(), tweenOpen.get());
}

void RankMenu::Request() {
  // The answer may come after the menu is gone, so the callback holds a handle and gives up when
  // it yields null.
  pa::Handle<RankMenu> self(this);
  pa::Cloud().Find(pa::CloudQuery("player").OrderByDescending("level").Limit(RANK_MAX),
                   [self](const pa::CloudError& error, std::vector<pa::CloudObjectPtr> found) {
                     RankMenu* menu = self.get();
                     if (!menu) return;
                     if (error) {
                       pa::Debug::Log("RankMenu: the ranking was not read: " + error.message);
                       return;
                     }
                     // With four players found, the lines from the fifth on keep their text.
                     for (std::size_t i = 0; i < found.size() && i < menu->textList.size(); ++i) {
                       if (pa::Text* line = menu->textList[i].get())
                         line->SetText(RankLine(static_cast<int>(i) + 1, found[i]->GetInt("level"),
                                                found[i]->GetString("playerName")));
                     }
                     // Stamped on success only, so the opening after a failure asks again.
                     menu->updateTime = pa::Time::time();
                     menu->filled_ = true;
                   });
}

std::string RankMenu::RankLine(int rank, std::int64_t level, const std::string& playerName) {
  char head[64];
  std::snprintf(head, sizeof head, "%2d.  Lv %3lld  ", rank, static_cast<long long>(level));
  // The name is joined outside the buffer, so a long one is not cut.
  return head + playerName;
}
