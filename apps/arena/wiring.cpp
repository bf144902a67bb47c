#include "wiring.h"

#include "startup_problem.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "content/art/register_art.h"
#include "content/data/item_tables.h"
#include "content/demo/demo_scenes.h"
#include "content/scenes/register_scenes.h"
#include "content/scenes/scene_names.h"
#include "engine/headless_presenter.h"
#include "engine/realtime_pacing.h"
#include "engine/sdl/sdl_presenter.h"
#include "engine/sdl/text_renderer.h"
#include "engine/url_opener.h"
#include "game/account/authentication.h"
#include "game/battle/rules/game_rule_manager.h"
#include "game/records/event_boss.h"
#include "platform/ads.h"
#include "platform/cloud.h"
#include "platform/crypto.h"
#include "platform/prefs.h"
#include "platform/room.h"
#include "platform/services.h"
#include "services/ads/simulated_ads.h"
#include "services/cloud/database_file.h"
#include "services/cloud/frame_paced_cloud.h"
#include "services/cloud/parse_backend.h"
#include "services/cloud/sqlite_backend.h"
#include "services/crypto/openssl_crypto.h"
#include "services/prefs/file_prefs.h"
#include "services/room/room_service.h"

namespace pa::arena {

std::unique_ptr<Presenter> MakePresenter(const Options& options, std::string& error) {
  std::unique_ptr<Presenter> presenter;
  if (options.headless) {
    // Screenshots of headless runs go through SDL's software renderer: no display needed.
    sdl::InstallHeadlessRenderer();
    presenter = std::make_unique<HeadlessPresenter>(Vector2Int{900, 1600});
    if (options.realtime) presenter = WithRealtimePacing(std::move(presenter));
  } else {
    if (options.realtime) {
      error = "--realtime paces headless runs (add --headless); a window always runs in real time";
      return nullptr;
    }
    sdl::SdlOptions window;
    window.size = {options.windowWidth, options.windowHeight};
    presenter = sdl::MakeSdlPresenter(window, error);
    if (!presenter) return nullptr;
  }
  return sdl::WithPeriodicScreenshots(std::move(presenter), options.screenshotEvery,
                                      options.screenshotDir);
}

namespace {

// Owns the services of a run; the game reaches them through the table installed from them.
struct OwnedServices {
  std::unique_ptr<FilePrefs> prefs;
  std::unique_ptr<OpenSslCrypto> crypto;
  std::unique_ptr<CloudBackend> cloud;
  std::unique_ptr<FramePacedCloud> pacedCloud;
  std::shared_ptr<room::RoomService> room;
  std::unique_ptr<SimulatedAds> ads;
  ~OwnedServices() {
    InstallServices({});
    // The face closes while the text library is still up.
    SetGlyphCoverage(nullptr);
  }
};

// The embedded database in its folder, checked before it is opened so that a damaged file is
// shown to the player, never changed.
// `folderOption` names the option the folder came from, for the player's advice.
std::unique_ptr<CloudBackend> OpenEmbedded(const std::string& path, const std::string& folderOption,
                                           const PreferenceStore& prefs,
                                           std::optional<content::StartupProblemText>& problem) {
  // The game's own folder is made when it is missing; what cannot be made is told.
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  cloud::DatabaseProblem found = cloud::CheckDatabaseFile(path);
  // An empty file where this device's account lived is a lost database, not a new one.
  if (!found && std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) == 0 &&
      prefs.HasKey(Authentication::ACCOUNT_KEY)) {
    found = {cloud::DatabaseProblem::Kind::EmptyWithAccount, path + " is empty"};
  }
  std::unique_ptr<CloudBackend> cloud;
  if (!found) {
    std::string error;
    cloud = SqliteCloudBackend::Open(path, error);
    if (!cloud)
      found = {error.starts_with(cloud::kDiskFullError) ? cloud::DatabaseProblem::Kind::DiskFull
                                                        : cloud::DatabaseProblem::Kind::Other,
               error};
  }
  if (found) {
    spdlog::critical("cloud: cannot open the embedded backend: {}", found.detail);
    problem = DescribeDatabaseProblem(found, path, folderOption);
  }
  return cloud;
}

// A Parse Server when one is named, else the embedded backend in the data folder; nothing of
// the game works without one.
std::unique_ptr<CloudBackend> OpenCloud(const Options& options, const std::string& dataDir,
                                        const PreferenceStore& prefs,
                                        std::optional<content::StartupProblemText>& problem) {
  if (options.parseUrl.empty()) {
    // Players on one machine meet in one world when their runs name one cloud folder.
    const std::string cloudDir = options.cloudDir.empty() ? dataDir : options.cloudDir;
    return OpenEmbedded((std::filesystem::path(cloudDir) / SqliteCloudBackend::kFileName).string(),
                        options.cloudDir.empty() ? "--data-dir" : "--cloud-dir", prefs, problem);
  }
  ParseCloudBackend::Settings settings;
  settings.serverUrl = options.parseUrl;
  settings.applicationId = options.parseAppId;
  if (!options.parseClientKeyFile.empty()) {
    std::ifstream in(options.parseClientKeyFile);
    std::getline(in, settings.clientKey);
    if (!in && settings.clientKey.empty()) {
      spdlog::critical("cloud: cannot read the client key file {}", options.parseClientKeyFile);
      std::exit(1);
    }
  }
  std::string error;
  auto cloud = ParseCloudBackend::Create(settings, error);
  if (!cloud) {
    spdlog::critical("cloud: cannot open the backend: {}", error);
    std::exit(1);
  }
  return cloud;
}

}  // namespace

std::shared_ptr<void> WireServices(const Options& options, const std::string& dataDir,
                                   Runtime& runtime,
                                   std::optional<content::StartupProblemText>& problem) {
  auto s = std::make_shared<OwnedServices>();
  Services installed;
  s->prefs = std::make_unique<FilePrefs>(dataDir);
  installed.prefs = s->prefs.get();
  s->crypto = std::make_unique<OpenSslCrypto>();
  installed.crypto = s->crypto.get();

  // A preference file the game may not read may hold the account: a new one made over it would
  // lose the character (a folder in its place holds none; writes are refused and told later).
  if (s->prefs->Unreadable() && std::filesystem::is_regular_file(s->prefs->FilePath())) {
    problem = DescribeUnreadablePreferences(s->prefs->FilePath().string());
  } else {
    s->cloud = OpenCloud(options, dataDir, *s->prefs, problem);
  }
  installed.cloud = s->cloud.get();
  if (s->cloud && options.headless) {
    s->pacedCloud = std::make_unique<FramePacedCloud>(*s->cloud, [] { return Time::frameCount(); });
    installed.cloud = s->pacedCloud.get();
  }
  if (installed.cloud) runtime.AddPump([cloud = installed.cloud] { cloud->Pump(); });

  // The first scene adds the ad wrapper only when the networks are there.
  s->ads = std::make_unique<SimulatedAds>(AdSettingsFromEnvironment());
  installed.primaryAds = &s->ads->primary();
  installed.fallbackAds = &s->ads->fallback();
  runtime.AddPump([ads = s->ads.get()] { ads->Pump(); });

  std::string roomError;
#ifdef __EMSCRIPTEN__
  // A page cannot speak UDP: it plays against a room of its own, in memory, unless the page's
  // address names a room server's WebSocket (?room=wss://...).
  s->room = options.room.empty() || options.room == room::RoomService::kLocalRoom
                ? room::RoomService::StartLocal()
                : room::RoomService::StartBrowser(options.room);
#else
  s->room = options.room == room::RoomService::kLocalRoom
                ? room::RoomService::StartLocal()
                : room::RoomService::Start(options.room, &roomError);
#endif
  if (s->room) {
    installed.room = &s->room->client();
    runtime.AddPump([room = std::weak_ptr(s->room)] {
      if (auto r = room.lock()) r->Pump();
    });
  } else {
    spdlog::error("room: {}", roomError);
  }

  InstallServices(installed);
  // Names the player types are held to what the face can draw.
  SetGlyphCoverage(sdl::FaceCoverage(""));
  // A player with a window gets the browser; headless runs only log the address.
  if (!options.headless) runtime.SetUrlOpener(OpenUrlInBrowser);
  return s;
}

namespace {
// Test runs shorten the game's slow rhythms (the event boss's one-minute writes, the Zonbi
// pause between stages and wait after the game is over, the deaths a Zonbi stage needs), as
// the ads have a test mode: figures from the environment.
void ApplyTestSeconds(const char* name, float max, float& setting) {
  const char* text = std::getenv(name);
  if (!text) return;
  char* end = nullptr;
  const float seconds = std::strtof(text, &end);
  if (end == text || *end || !(seconds > 0) || seconds > max) {
    spdlog::warn("arena: {} needs seconds above 0, not \"{}\"", name, text);
    return;
  }
  setting = seconds;
}
// The same for a count, such as the deaths a Zonbi stage needs.
void ApplyTestCount(const char* name, int max, int& setting) {
  const char* text = std::getenv(name);
  if (!text) return;
  char* end = nullptr;
  const long count = std::strtol(text, &end, 10);
  if (end == text || *end || count < 1 || count > max) {
    spdlog::warn("arena: {} needs a whole number from 1 to {}, not \"{}\"", name, max, text);
    return;
  }
  setting = static_cast<int>(count);
}
}  // namespace

std::string RegisterContent(const Options& options,
                            const std::optional<content::StartupProblemText>& problem) {
  ApplyTestSeconds("PA_EVENT_BOSS_INTERVAL", 3600, EventBossRecord::updateInterval);
  ApplyTestSeconds("PA_ZONBI_PAUSE", 60, GameRuleManager::DELAY_TIME);
  ApplyTestSeconds("PA_ZONBI_END", 60, GameRuleManager::END_TIME);
  ApplyTestCount("PA_ZONBI_DEATHS", 20, GameRuleManager::ZONBI_DEATHS);
  ApplyTestCount("PA_ZONBI_STAGE", 25, GameRuleManager::FIRST_STAGE);
  demo::RegisterDemoContent();
  // main() refuses to start on tables that do not load, so these are the checked ones.
  const content::ItemTablesReport& tables = content::BuiltInItemTables();
  std::vector<int> bosses;
  for (const auto& drop : tables.tables.eventDrops)
    bosses.push_back(drop.enemyID);
  art::RegisterArtOnDemand(art::RequestFromItemRows(tables.tables.items, std::move(bosses)));
  content::RegisterScenes();
  if (problem) {
    content::RegisterStartupProblemScene(*problem);
    return content::kStartupProblemScene;
  }
  // The game's other scenes need the application manager that only its first scene makes, so
  // they are reached through it; what --scene opens on its own are the demo scenes.
  const std::string& first = options.firstScene;
  if (first.empty()) return content::scenes::kFirst;
  if (first == content::scenes::kFirst || first == demo::kDemoScene ||
      first == demo::kDemoNextScene)
    return first;
  return {};
}

}  // namespace pa::arena
