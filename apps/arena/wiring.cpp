#include "wiring.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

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
  std::unique_ptr<OpenSslCrypto> crypto;
  std::unique_ptr<SqliteCloudBackend> cloud;
  std::shared_ptr<room::RoomService> room;
  ~Services() {
    SetCloud(nullptr);
    SetCrypto(nullptr);
    SetPrefs(nullptr);
  }
};
}  // namespace

std::shared_ptr<void> WireServices(const Options& options, const std::string& dataDir,
                                   Runtime& runtime) {
  auto s = std::make_shared<Services>();
  s->prefs = std::make_unique<FilePrefs>(dataDir);
  SetPrefs(s->prefs.get());
  s->crypto = std::make_unique<OpenSslCrypto>();
  SetCrypto(s->crypto.get());
  // The embedded backend in the data folder; nothing of the game works without one.
  std::string cloudError;
  s->cloud = SqliteCloudBackend::Open(
      (std::filesystem::path(dataDir) / SqliteCloudBackend::kFileName).string(), cloudError);
  if (!s->cloud) {
    spdlog::critical("cloud: cannot open the store in {}: {}", dataDir, cloudError);
    std::exit(1);
  }
  SetCloud(s->cloud.get());
  // A headless run's clock does not wait for real time, so the backend's worker gets the
  // real time it needs inside the pump: an answer comes in the next frame at the latest, and
  // scripted runs replay the same way each time.
  const bool waitForAnswers = options.headless;
  runtime.AddPump([cloud = s->cloud.get(), waitForAnswers] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    cloud->Pump();
    while (waitForAnswers && !cloud->Idle() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      cloud->Pump();
    }
  });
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
