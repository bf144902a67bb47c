#include "services/cloud/game_schema.h"

namespace pa::cloud {
namespace {

const Json kEveryone = {{"*", true}};
const Json kSignedIn = {{"requiresAuthentication", true}};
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
  for (const auto& f : fields) {
    Json field = {{"type", f.type}};
    if (f.type == "Pointer") field["targetClass"] = f.targetClass;
    out["fields"][f.key] = field;
  }
  out["indexedKeys"] = indexedKeys;
  out["playerDecreaseOnly"] = playerDecreaseOnly;
  return out;
}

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
    return schema;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

const std::vector<ClassSchema>& GameClasses() {
  static const std::vector<ClassSchema> classes = [] {
    std::vector<ClassSchema> out;
    ClassSchema player{"player",
                       {{"userName", "String", ""},
                        {"playerName", "String", ""},
                        {"level", "Number", ""},
                        {"exp", "Number", ""}},
                       PlayerOwned(),
                       {"userName", "level"},
                       {}};
    for (int i = 0; i < 7; ++i) {
      player.fields.push_back({"item" + std::to_string(i), "Pointer", "item"});
    }
    out.push_back(player);
    out.push_back({"item",
                   {{"item_id", "Number", ""},
                    {"exp", "Number", ""},
                    {"option0", "Number", ""},
                    {"option1", "Number", ""},
                    {"option2", "Number", ""}},
                   PlayerOwned(),
                   {},
                   {}});
    out.push_back({"zonbi",
                   {{"userName", "String", ""}, {"stage", "Number", ""}, {"point", "Number", ""}},
                   PlayerOwned(),
                   {"userName"},
                   {}});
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
    out.push_back({"eventboss",
                   {{"hp", "Number", ""}, {"vit", "Number", ""}, {"enemyid", "Number", ""}},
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
    return out;
  }();
  return classes;
}

bool PermissionAllows(const Json& permissions, const std::string& op, const std::string& userId) {
  if (!permissions.is_object()) return false;
  auto entry = permissions.find(op);
  if (entry == permissions.end() || !entry->is_object()) return false;
  if (entry->value("*", false)) return true;
  if (userId.empty()) return false;
  if (entry->value("requiresAuthentication", false)) return true;
  return entry->value(userId, false);
}

}  // namespace pa::cloud
