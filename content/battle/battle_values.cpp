// What a fight shows, by name, for tools that watch a running game (the automation driver's
// `value`, `expect-value` and "@NAME=VALUE" paths): a fighting object's status.

#include <optional>
#include <string>

#include "content/battle/register_battle.h"
#include "game/battle/objects/object_base.h"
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
}

}  // namespace pa::content::battle
