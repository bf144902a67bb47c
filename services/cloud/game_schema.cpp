/*
 * Builds the table of the game's data classes, turns a class description to JSON and back, and
 * decides from class permissions whether a caller may run an operation. GameClasses fills the
 * table once and hands out the same constant list on each call. ToJson and FromJson form a pair: a
 * rule written by one has to be read by the other under the same key and in the same shape, or it
 * is lost on the way back. PermissionAllows looks at class permissions alone; owner, range and
 * decrease-only rules are only carried here as data.
 */
#include "services/cloud/game_schema.h"

#include "platform/record_limits.h"

namespace pa::cloud {
namespace {

const Json kEveryone = {{"*", true}};
const Json kSignedIn = {{"requiresAuthentication", true}};
// An empty object matches none of the grants PermissionAllows looks for, so it refuses every user
// id. Operators therefore can't get their access through that function.
const Json kOperators = Json::object();

// Players create and change their own records; the object's access control (owner write,
// public read) decides whose. Nobody but the operators adds keys or deletes.
Json PlayerOwned() {
  return {{"find", kEveryone},      {"get", kEveryone},
          {"count", kEveryone},     {"create", kSignedIn},
          {"update", kSignedIn},    {"delete", kOperators},
          {"addField", kOperators}, {"protectedFields", {{"*", Json::array()}}}};
}

}  // namespace

Json ClassSchema::ToJson() const {
  Json out = {
      {"className", name}, {"fields", Json::object()}, {"classLevelPermissions", permissions}};
  // The target class is written for pointers only; FromJson gives the other kinds an empty one.
  for (const auto& f : fields) {
    Json field = {{"type", f.type}};
    if (f.type == "Pointer") field["targetClass"] = f.targetClass;
    out["fields"][f.key] = field;
  }
  out["indexedKeys"] = indexedKeys;
  out["playerDecreaseOnly"] = playerDecreaseOnly;
  if (!ownerNameKey.empty()) out["ownerNameKey"] = ownerNameKey;
  // Indexing creates "ranges" on first use, so a class without ranges has no such key. Each range
  // is a two-element array, minimum first, the order FromJson relies on: option1 of "item" becomes
  // [0, 0].
  for (const auto& r : ranges)
    out["ranges"][r.key] = {r.min, r.max};
  if (!floorZero.empty()) out["floorZero"] = floorZero;
  if (!ownPointers.empty()) out["ownPointers"] = ownPointers;
  for (const auto& n : names)
    out["names"][n.key] = n.limit;
  return out;
}

// All or nothing: a missing name, fields or permissions, or a value of the wrong type, throws
// inside and gives nullopt, never a half-filled schema. The remaining keys fall back to empty,
// which means the rule does not apply.
std::optional<ClassSchema> ClassSchema::FromJson(const Json& json) {
  try {
    ClassSchema schema;
    schema.name = json.at("className").get<std::string>();
    for (const auto& [key, field] : json.at("fields").items()) {
      schema.fields.push_back(
          {key, field.at("type").get<std::string>(), field.value("targetClass", std::string())});
    }
    schema.permissions = json.at("classLevelPermissions");
    schema.indexedKeys = json.value("indexedKeys", std::vector<std::string>{});
    schema.playerDecreaseOnly = json.value("playerDecreaseOnly", std::vector<std::string>{});
    schema.ownerNameKey = json.value("ownerNameKey", std::string());
    // Kept in a named variable because items() only refers to its object; looping over a temporary
    // could leave it dangling.
    const Json ranges = json.value("ranges", Json::object());
    for (const auto& [key, range] : ranges.items())
      schema.ranges.push_back(
          {key, range.at(0).get<std::int64_t>(), range.at(1).get<std::int64_t>()});
    schema.floorZero = json.value("floorZero", std::vector<std::string>{});
    schema.ownPointers = json.value("ownPointers", std::vector<std::string>{});
    const Json names = json.value("names", Json::object());
    for (const auto& [key, limit] : names.items())
      schema.names.push_back({key, limit.get<std::size_t>()});
    return schema;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

// Built on the first call, and the reference stays valid afterwards. The permission constants
// above must already be initialised, so don't call it from another file's static initialiser.
const std::vector<ClassSchema>& GameClasses() {
  static const std::vector<ClassSchema> classes = [] {
    std::vector<ClassSchema> out;
    // The values follow the member order of ClassSchema: name, fields, permissions, indexed keys,
    // decrease-only keys. Rules declared after those are set by name below.
    ClassSchema player{"player",
                       {{"userName", "String", ""},
                        {"playerName", "String", ""},
                        {"level", "Number", ""},
                        {"exp", "Number", ""}},
                       PlayerOwned(),
                       {"userName", "level"},
                       {}};
    // Adds item0 to item6. Each key goes into both lists, since the pointer's type alone would not
    // limit whose item it may point to.
    for (int i = 0; i < 7; ++i) {
      player.fields.push_back({"item" + std::to_string(i), "Pointer", "item"});
      player.ownPointers.push_back("item" + std::to_string(i));
    }
    // One character per account, found by its user name; level and experience as the game
    // keeps them (32-bit fields, at most level 1000); a name every ranking can print.
    player.ownerNameKey = "userName";
    player.ranges = {{"level", 1, records::kPlayerLevelMax}, {"exp", 0, records::kIntMax}};
    player.names = {{"playerName", records::kPlayerNameLimit}};
    out.push_back(player);
    // Unlike "player" and "zonbi", no owner name key is set: one account may own several items.
    ClassSchema item{"item",
                     {{"item_id", "Number", ""},
                      {"exp", "Number", ""},
                      {"option0", "Number", ""},
                      {"option1", "Number", ""},
                      {"option2", "Number", ""}},
                     PlayerOwned(),
                     {},
                     {}};
    // What the catalogue and the item menu can make of an item; option1 is reserved, always 0.
    item.ranges = {{"item_id", 0, records::kItemIdMax},
                   {"exp", 0, records::kItemExpMax},
                   {"option0", 0, records::kItemOption0Max},
                   {"option1", 0, 0}};
    out.push_back(item);
    ClassSchema zonbi{
        "zonbi",
        {{"userName", "String", ""}, {"stage", "Number", ""}, {"point", "Number", ""}},
        PlayerOwned(),
        {"userName"},
        {}};
    // One per account, found by its user name, as the player record is.
    zonbi.ownerNameKey = "userName";
    zonbi.ranges = {{"stage", 0, records::kZonbiStageMax}, {"point", 0, records::kZonbiPointMax}};
    out.push_back(zonbi);
    // Written by the operators only; every client reads it before signing in completes.
    out.push_back({"version",
                   {{"android", "String", ""}, {"ios", "String", ""}, {"exp", "Number", ""}},
                   {{"find", kEveryone},
                    {"get", kEveryone},
                    {"count", kEveryone},
                    {"create", kOperators},
                    {"update", kOperators},
                    {"delete", kOperators},
                    {"addField", kOperators},
                    {"protectedFields", {{"*", Json::array()}}}},
                   {},
                   {}});
    // Created by the operators; every signed-in player reads it and takes hit points off.
    // "maxhp" is what the operators last filled it to.
    out.push_back({"eventboss",
                   {{"hp", "Number", ""},
                    {"vit", "Number", ""},
                    {"enemyid", "Number", ""},
                    {"maxhp", "Number", ""}},
                   {{"find", kSignedIn},
                    {"get", kSignedIn},
                    {"count", kSignedIn},
                    {"create", kOperators},
                    {"update", kSignedIn},
                    {"delete", kOperators},
                    {"addField", kOperators},
                    {"protectedFields", {{"*", Json::array()}}}},
                   {"hp"},
                   {"hp"}});
    // Must directly follow the boss's push_back, as back() is the class added last. With 30 hit
    // points left, a hit of 50 is to store 0 and not -20.
    out.back().floorZero = {"hp"};
    return out;
  }();
  return classes;
}

// Refuses unless something grants: a missing or malformed entry means no. Grants are tried from
// widest to narrowest: everyone, any signed-in user, then one user id. For "create" on "player",
// an empty id gets false and any other id true.
bool PermissionAllows(const Json& permissions, const std::string& op, const std::string& userId) {
  if (!permissions.is_object()) return false;
  auto entry = permissions.find(op);
  if (entry == permissions.end() || !entry->is_object()) return false;
  if (entry->value("*", false)) return true;
  if (userId.empty()) return false;
  if (entry->value("requiresAuthentication", false)) return true;
  // No class in GameClasses names single users, so this grant matters only for permissions that
  // come from elsewhere.
  return entry->value(userId, false);
}

}  // namespace pa::cloud
