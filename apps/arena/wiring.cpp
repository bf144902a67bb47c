#include "wiring.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <filesystem>

#include "content/art/register_art.h"
#include "content/data/item_tables.h"
#include "content/demo/demo_scenes.h"
#include "content/scenes/register_scenes.h"
#include "content/scenes/scene_names.h"
#include "engine/headless_presenter.h"
#include "platform/cloud.h"
#include "platform/crypto.h"
#include "platform/prefs.h"
#include "services/cloud/sqlite_backend.h"
#include "services/crypto/openssl_crypto.h"
#include "services/prefs/file_prefs.h"
#include "services/room/room_service.h"

namespace pa::arena {

std::unique_ptr<Presenter> MakePresenter(const Options& options, std::string& error) {
  if (options.headless) return std::make_unique<HeadlessPresenter>(Vector2Int{900, 1600});
  error = "this build has no window; run with --headless";
  return nullptr;
}

namespace {
struct Services {
  std::unique_ptr<FilePrefs> prefs;
  std::shared_ptr<room::RoomService> room;
  ~Services() { SetPrefs(nullptr); }
};
}  // namespace

std::shared_ptr<void> WireServices(const Options& options, const std::string& dataDir,
                                   Runtime& runtime) {
  auto s = std::make_shared<Services>();
  s->prefs = std::make_unique<FilePrefs>(dataDir);
  SetPrefs(s->prefs.get());
  std::string roomError;
  s->room = room::RoomService::Start(options.room, &roomError);
  if (s->room)
    runtime.AddPump([room = std::weak_ptr(s->room)] {
      if (auto r = room.lock()) r->Pump();
    });
  else
    spdlog::error("room: {}", roomError);
  return s;
}

std::string RegisterContent(const Options& options) {
  demo::RegisterDemoContent();
  // main() refuses to start on tables that do not load, so these are the checked ones.
  const content::ItemTablesReport tables = content::LoadBuiltInItemTables();
  std::vector<int> bosses;
  for (const auto& drop : tables.tables.eventDrops)
    bosses.push_back(drop.enemyID);
  art::DrawAndRegisterArt(art::RequestFromItemRows(tables.tables.items, std::move(bosses)));
  content::RegisterScenes();
  return options.firstScene.empty() ? content::scenes::kFirst : options.firstScene;
}

}  // namespace pa::arena
