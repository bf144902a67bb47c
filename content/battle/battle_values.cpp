// What a fight shows, by name, for tools that watch a running game (the automation driver's
// `value`, `expect-value` and "@NAME=VALUE" paths): a fighting object's status, the text of a
// name plate, the room a game scene joined, and the event boss's damage this client still owes.

#include <optional>
#include <string>

#include "content/battle/register_battle.h"
#include "game/battle/net/network_manager.h"
#include "game/battle/objects/event_enemy.h"
#include "game/battle/objects/object_base.h"
#include "game/battle/view/name_plate.h"
#include "platform/engine.h"

namespace pa::content::battle {
namespace {

template <class Read>
void RegisterStatusValue(const char* name, Read read) {
  Inspector::RegisterValue(name, [read](const GameObject& o) -> std::optional<std::string> {
    const auto* body = o.GetComponent<ObjectBase>();
    if (!body) return std::nullopt;
    return read(*body->Status());
  });
}

}  // namespace

void RegisterBattleValues() {
  RegisterStatusValue("HP", [](const ObjectStatus& s) { return std::to_string(s.HP); });
  RegisterStatusValue("level", [](const ObjectStatus& s) { return std::to_string(s.level); });
  RegisterStatusValue("Name", [](const ObjectStatus& s) { return s.Name; });
  RegisterStatusValue("STR", [](const ObjectStatus& s) { return std::to_string(s.STR); });
  RegisterStatusValue("VIT", [](const ObjectStatus& s) { return std::to_string(s.VIT); });
  RegisterStatusValue("ItemID", [](const ObjectStatus& s) { return std::to_string(s.ItemID); });
  Inspector::RegisterValue("plate", [](const GameObject& o) -> std::optional<std::string> {
    const auto* plate = o.GetComponent<NamePlate>();
    if (!plate || !plate->m_NameText) return std::nullopt;
    return plate->m_NameText->text();
  });
  Inspector::RegisterValue("room", [](const GameObject& o) -> std::optional<std::string> {
    const auto* network = o.GetComponent<NetworkManager>();
    if (!network) return std::nullopt;
    return network->room;
  });
  // A client that stops between "writing" false and "unwritten" loses exactly that much.
  Inspector::RegisterValue("unwritten", [](const GameObject& o) -> std::optional<std::string> {
    const auto* boss = o.GetComponent<EventEnemy>();
    if (!boss) return std::nullopt;
    return std::to_string(boss->Unwritten());
  });
  Inspector::RegisterValue("writing", [](const GameObject& o) -> std::optional<std::string> {
    const auto* boss = o.GetComponent<EventEnemy>();
    if (!boss) return std::nullopt;
    return boss->Writing() ? "true" : "false";
  });
}

}  // namespace pa::content::battle
