/*
 * Turns an operator-written boss record into checked integers and derives from them the texts,
 * gauge value and template path of the fight. Read passes each field through WholeNumber and stops
 * at the first bad one, whose reason is left in `why`. LiveQuery selects records by hit points
 * alone, so a record it finds can still be refused by Read.
 */
#include "game/records/event_boss.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/app/numbered_path.h"

namespace {

// A whole number in [min, max], stored as an integer or as a float without a fraction (the
// form some backends give every number).
std::optional<int> WholeNumber(const pa::CloudObject& record, const char* key, std::int64_t min,
                               std::int64_t max, std::string& why) {
  const pa::CloudValue& value = record.Get(key);
  // 250 and 250.0 both give 250, while 250.5, NaN, infinity, text or an absent field give nothing.
  // The 1e15 limit keeps the cast from double within the 64-bit range.
  std::optional<std::int64_t> whole;
  if (auto* i = std::get_if<std::int64_t>(&value)) {
    whole = *i;
  } else if (auto* d = std::get_if<double>(&value);
             d && std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 1e15) {
    whole = static_cast<std::int64_t>(*d);
  }
  if (!whole) {
    why = std::string("\"") + key + "\" is not a whole number";
    return std::nullopt;
  }
  if (*whole < min || *whole > max) {
    why = std::string("\"") + key + "\" is " + std::to_string(*whole) + ", outside " +
          std::to_string(min) + " to " + std::to_string(max);
    return std::nullopt;
  }
  // Cannot overflow, because every caller's min and max lie within int.
  return static_cast<int>(*whole);
}

}  // namespace

pa::CloudQuery EventBossRecord::LiveQuery() {
  return pa::CloudQuery(CLASS_NAME).WhereGreaterThan("hp", 0);
}

std::optional<EventBossStatus> EventBossRecord::Read(const pa::CloudObject& record,
                                                     std::string& why) {
  constexpr std::int64_t kIntMin = std::numeric_limits<int>::min();
  constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();
  // Zero and negative hit points are accepted here; only LiveQuery asks for more than 0.
  const auto hp = WholeNumber(record, "hp", kIntMin, kIntMax, why);
  if (!hp) return std::nullopt;
  const auto vit = WholeNumber(record, "vit", kIntMin, kIntMax, why);
  if (!vit) return std::nullopt;
  const auto enemyid = WholeNumber(record, "enemyid", 0, ENEMY_ID_MAX, why);
  if (!enemyid) return std::nullopt;
  int maxhp = 0;
  // An absent field leaves 0, but one that is present and wrong, such as 0 or "300" as text,
  // refuses the whole record.
  if (record.Has("maxhp")) {
    const auto max = WholeNumber(record, "maxhp", 1, kIntMax, why);
    if (!max) return std::nullopt;
    maxhp = *max;
  }
  return EventBossStatus{*hp, *vit, *enemyid, maxhp};
}

std::string EventBossRecord::HpText(int hp, int maxhp) {
  std::string text = "HP " + std::to_string(hp);
  if (maxhp > 0) text += " / " + std::to_string(maxhp);
  return text;
}

float EventBossRecord::GaugeFill(int hp, int maxhp, int fallback) {
  // 150 of 300 gives 0.5; with maxhp 0 and fallback 200, 150 gives 0.75. The floor of 1 prevents a
  // division by zero, and the clamp turns negative hit points into 0 and an overfilled boss into
  // 1.
  const int full = maxhp > 0 ? maxhp : std::max(fallback, 1);
  return std::clamp(static_cast<float>(hp) / static_cast<float>(full), 0.0f, 1.0f);
}

std::string EventBossRecord::TemplatePath(int enemyid) {
  return NumberedPath("Enemy/Enemy_", enemyid);
}
