/*
 * Hands the built-in tables to the game as components on `holder`, with the manager pointing at
 * them. Warnings are logged even when the tables are accepted.
 */
#include "content/data/item_tables.h"
#include "game/app/app_manager.h"
#include "game/items/item_master.h"
#include "game/items/pandora_master.h"
#include "platform/engine.h"

namespace pa::content {

bool AddItemTables(pa::GameObject& holder, AppManager& app) {
  const ItemTablesReport& report = BuiltInItemTables();
  for (const auto& w : report.warnings)
    pa::Debug::LogWarning("content: " + w);
  if (!report.ok()) {
    for (const auto& e : report.errors)
      pa::Debug::LogError("content: " + e);
    pa::Debug::LogError(report.Summary());
    return false;
  }
  auto* catalogue = holder.AddComponent<ItemMaster>();
  catalogue->itemMasterList = report.tables.items;
  // Both Pandora tables use the same component type, so the manager's two fields are what tells
  // them apart.
  auto* normal = holder.AddComponent<PandoraMaster>();
  normal->pandoraList = report.tables.pandoraMaster;
  auto* zonbi = holder.AddComponent<PandoraMaster>();
  zonbi->pandoraList = report.tables.zonbiPandora;
  app.ItemMaster = catalogue;
  app.pandoraMaster = normal;
  app.zonbiPandora = zonbi;
  return true;
}

}  // namespace pa::content
