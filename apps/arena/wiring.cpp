#include "wiring.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "content/art/register_art.h"
#include "content/data/item_tables.h"
#include "content/demo/demo_scenes.h"
#include "content/scenes/register_scenes.h"
#include "content/scenes/scene_names.h"
#include "engine/headless_presenter.h"
#include "engine/sdl/sdl_presenter.h"
#include "platform/cloud.h"
#include "platform/crypto.h"
#include "platform/ads.h"
#include "platform/prefs.h"
#include "services/ads/simulated_ads.h"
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
  } else {
    sdl::SdlOptions window;
    window.size = {options.windowWidth, options.windowHeight};
    presenter = sdl::MakeSdlPresenter(window, error);
    if (!presenter) return nullptr;
  }
  return sdl::WithPeriodicScreenshots(std::move(presenter), options.screenshotEvery,
                                      options.screenshotDir);
}

namespace {

// Headless runs keep a virtual clock that does not wait for real time, so the backend's
// worker is given the real time it needs: every answer is delivered in the frame after its
// request, never sooner and never later, and a scripted run replays the same way each time.
class FramePacedCloud final : public CloudBackend {
 public:
  explicit FramePacedCloud(CloudBackend& inner) : inner_(inner) {}

  void SetResponseValidation(bool on) override { inner_.SetResponseValidation(on); }
  void SignUp(const std::string& userName, const std::string& password,
              DoneCallback done) override {
    inner_.SignUp(userName, password, Track(std::move(done)));
  }
  void LogIn(const std::string& userName, const std::string& password, DoneCallback done) override {
    inner_.LogIn(userName, password, Track(std::move(done)));
  }
  void LogOut(DoneCallback done) override { inner_.LogOut(Track(std::move(done))); }
  const CloudUser* CurrentUser() const override { return inner_.CurrentUser(); }
  void Find(const CloudQuery& query, FindCallback done) override {
    const auto ticket = Open();
    inner_.Find(query,
                [this, ticket, done](const CloudError& error, std::vector<CloudObjectPtr> found) {
                  Close(ticket, [done, error, found = std::move(found)]() mutable {
                    if (done) done(error, std::move(found));
                  });
                });
  }
  void Fetch(CloudObjectPtr object, DoneCallback done) override {
    inner_.Fetch(std::move(object), Track(std::move(done)));
  }
  void Save(CloudObjectPtr object, DoneCallback done) override {
    inner_.Save(std::move(object), Track(std::move(done)));
  }
  int AddRegistrationHandler(RegistrationHandler handler) override {
    return inner_.AddRegistrationHandler(std::move(handler));
  }
  int AddNotificationHandler(NotificationHandler handler) override {
    return inner_.AddNotificationHandler(std::move(handler));
  }
  void RemoveHandler(int id) override { inner_.RemoveHandler(id); }

  void Pump() override {
    const int frame = Time::frameCount();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    inner_.Pump();
    while (Waiting(frame) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      inner_.Pump();
    }
    // Answers to requests of earlier frames, in the order they came.
    std::vector<Held> due;
    for (auto it = held_.begin(); it != held_.end();) {
      if (it->frame < frame) {
        due.push_back(std::move(*it));
        it = held_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& answer : due)
      answer.deliver();
  }

 private:
  struct Held {
    int frame;
    std::function<void()> deliver;
  };

  std::uint64_t Open() {
    open_[++lastTicket_] = Time::frameCount();
    return lastTicket_;
  }
  void Close(std::uint64_t ticket, std::function<void()> deliver) {
    auto it = open_.find(ticket);
    const int frame = it == open_.end() ? Time::frameCount() : it->second;
    if (it != open_.end()) open_.erase(it);
    held_.push_back({frame, std::move(deliver)});
  }
  DoneCallback Track(DoneCallback done) {
    const auto ticket = Open();
    return [this, ticket, done](const CloudError& error) {
      Close(ticket, [done, error] {
        if (done) done(error);
      });
    };
  }
  bool Waiting(int frame) const {
    for (const auto& [ticket, issued] : open_)
      if (issued < frame) return true;
    return false;
  }

  CloudBackend& inner_;
  std::map<std::uint64_t, int> open_;  // ticket -> frame of the request
  std::vector<Held> held_;
  std::uint64_t lastTicket_ = 0;
};

struct Services {
  std::unique_ptr<FilePrefs> prefs;
  std::unique_ptr<OpenSslCrypto> crypto;
  std::unique_ptr<CloudBackend> cloud;
  std::unique_ptr<FramePacedCloud> pacedCloud;
  std::shared_ptr<room::RoomService> room;
  std::unique_ptr<SimulatedAds> ads;
  ~Services() {
    SetAds(nullptr, nullptr);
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
  // A Parse Server when one is named, else the embedded backend in the data folder; nothing
  // of the game works without one.
  std::string cloudError;
  if (!options.parseUrl.empty()) {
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
    s->cloud = ParseCloudBackend::Create(settings, cloudError);
  } else {
    s->cloud = SqliteCloudBackend::Open(
        (std::filesystem::path(dataDir) / SqliteCloudBackend::kFileName).string(), cloudError);
  }
  if (!s->cloud) {
    spdlog::critical("cloud: cannot open the backend: {}", cloudError);
    std::exit(1);
  }
  CloudBackend* cloud = s->cloud.get();
  if (options.headless) {
    s->pacedCloud = std::make_unique<FramePacedCloud>(*s->cloud);
    cloud = s->pacedCloud.get();
  }
  SetCloud(cloud);
  runtime.AddPump([cloud] { cloud->Pump(); });
  // The first scene adds the ad wrapper only when the networks are there.
  s->ads = std::make_unique<SimulatedAds>(AdSettingsFromEnvironment());
  SetAds(&s->ads->primary(), &s->ads->fallback());
  runtime.AddPump([ads = s->ads.get()] { ads->Pump(); });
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
