// The Event mode's part of the game manager: the boss made from the event boss record, and
// the damage it still owes written before the game ends.

#include <string>
#include <utility>
#include <vector>

#include "game/app/app_manager.h"
#include "game/battle/game_manager.h"
#include "game/battle/objects/event_enemy.h"
#include "game/battle/view/name_plate_manager.h"
#include "game/records/event_boss.h"
#include "platform/cloud.h"

namespace {

constexpr int kDebugBoss = 3;

using Found = std::pair<pa::CloudError, std::vector<pa::CloudObjectPtr>>;

}  // namespace

pa::Routine GameManager::SetUpEvent() {
  pa::Answer<Found> found;
  pa::Cloud().Find(EventBossRecord::LiveQuery(),
                   [answer = found.Callback()](const pa::CloudError& error,
                                               std::vector<pa::CloudObjectPtr> bosses) {
                     answer(Found{error, std::move(bosses)});
                   });
  const Found result = co_await found;
  // Every way to no boss ends the same: the player is back in the menu, never stuck.
  auto noBoss = [this](const std::string& why) {
    pa::Debug::LogWarning("event: " + why + "; back to the menu");
    Leave(MENU_SCENE);
  };
  if (result.first) co_return noBoss("the boss query failed: " + result.first.message);
  if (result.second.empty()) co_return noBoss("no boss with hit points left");
  const pa::CloudObjectPtr& record = result.second.front();
  std::string why;
  const auto boss = EventBossRecord::Read(*record, why);
  if (!boss) co_return noBoss("the boss record " + record->objectId() + " is unusable: " + why);
  const std::string path =
      EventBossRecord::TemplatePath(AppManager::IsDebug ? kDebugBoss : boss->enemyid);
  pa::Template mould = pa::Resources::LoadTemplate(path);
  pa::GameObject* object = mould ? pa::Object::Instantiate(mould) : nullptr;
  EventEnemy* enemy = object ? object->GetComponent<EventEnemy>() : nullptr;
  if (!enemy) {
    if (object) pa::Object::Destroy(object);
    co_return noBoss("no boss template " + path);
  }
  enemy->SetUp(record);
  if (NamePlateManager) NamePlateManager->AddNamePlate(enemy);
}

pa::Routine GameManager::WriteEventDamage() {
  if (GameMode != Mode::Event) co_return;
  if (EventEnemy* boss = pa::Object::FindObjectOfType<EventEnemy>())
    co_await EventEnemy::WriteRemainingDamage(boss, EventEnemy::LEAVE_WRITE_SECONDS);
}
