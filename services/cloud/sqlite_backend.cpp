#include "services/cloud/sqlite_backend.h"

#include <spdlog/spdlog.h>

#include <filesystem>

#include "platform/access/cloud_object_access.h"
#include "services/cloud/cloud_checks.h"
#include "services/cloud/cloud_json.h"
#include "services/cloud/save_plan.h"
#include "services/cloud/sqlite_store.h"

#ifndef PA_GAME_VERSION
#error "PA_GAME_VERSION must name the build's version"
#endif

namespace pa {
namespace {

using cloud::Json;

void Logged(const char* what, const CloudError& error) {
  if (error) spdlog::warn("cloud: {} failed: {}", what, error.message);
}

}  // namespace

std::unique_ptr<SqliteCloudBackend> SqliteCloudBackend::Open(const std::string& path,
                                                             std::string& error) {
  // A first start may come before anything else made the data folder.
  std::error_code ec;
  auto folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  auto store = cloud::SqliteStore::Open(path, error);
  if (!store) {
    spdlog::error("cloud: cannot open the database {}: {}", path, error);
    return nullptr;
  }
  std::string seedError;
  if (store->SeedOnce(PA_GAME_VERSION, seedError)) {
    spdlog::info("cloud: new database {}: version {} at rate 100 and one event boss", path,
                 PA_GAME_VERSION);
  } else if (!seedError.empty()) {
    error = seedError;
    spdlog::error("cloud: cannot prepare the database {}: {}", path, error);
    return nullptr;
  }
  return std::unique_ptr<SqliteCloudBackend>(new SqliteCloudBackend(std::move(store)));
}

SqliteCloudBackend::SqliteCloudBackend(std::unique_ptr<cloud::SqliteStore> store)
    : store_(std::move(store)) {
  worker_ = std::thread([this] { WorkerLoop(); });
}

SqliteCloudBackend::~SqliteCloudBackend() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void SqliteCloudBackend::WorkerLoop() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // Requests already made still run, so a save the game sent while quitting is kept.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
      ++running_;
    }
    task(*store_);
    std::lock_guard lock(mutex_);
    --running_;
  }
}

void SqliteCloudBackend::Run(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

bool SqliteCloudBackend::Idle() const {
  std::lock_guard lock(mutex_);
  return tasks_.empty() && running_ == 0 && completions_.Empty();
}

void SqliteCloudBackend::Pump() {
  completions_.Pump();
  // Registration has nothing to reach on this machine; it finishes at once, for the
  // listeners present when it does.
  if (!registrationDelivered_ && push_.HasRegistrationHandlers()) {
    registrationDelivered_ = true;
    push_.Registered(std::nullopt);
  }
}

int SqliteCloudBackend::AddRegistrationHandler(RegistrationHandler handler) {
  return push_.AddRegistration(std::move(handler));
}

int SqliteCloudBackend::AddNotificationHandler(NotificationHandler handler) {
  return push_.AddNotification(std::move(handler));
}

void SqliteCloudBackend::DeliverNotification(std::string payload) {
  Post([this, payload = std::move(payload)] { push_.Notified(payload); });
}

void SqliteCloudBackend::SignUp(const std::string& userName, const std::string& password,
                                DoneCallback done) {
  StartSession(false, userName, password, std::move(done));
}

void SqliteCloudBackend::LogIn(const std::string& userName, const std::string& password,
                               DoneCallback done) {
  StartSession(true, userName, password, std::move(done));
}

void SqliteCloudBackend::StartSession(bool logIn, const std::string& userName,
                                      const std::string& password, DoneCallback done) {
  Run([this, logIn, userName, password, done = std::move(done)](cloud::SqliteStore& store) mutable {
    cloud::SqliteStore::Session session;
    CloudError error = logIn ? store.LogIn(userName, password, session)
                             : store.SignUp(userName, password, session);
    Post([this, logIn, error, session, done = std::move(done)] {
      Logged(logIn ? "log-in" : "sign-up", error);
      if (!error) {
        user_ = session.user;
        sessionToken_ = session.token;
      }
      if (done) done(error);
    });
  });
}

void SqliteCloudBackend::LogOut(DoneCallback done) {
  std::string token = sessionToken_;
  Run([this, token, done = std::move(done)](cloud::SqliteStore& store) mutable {
    CloudError error = store.LogOut(token);
    Post([this, token, error, done = std::move(done)] {
      Logged("log-out", error);
      // The local sign-out stands even when the session had already ended elsewhere.
      if (sessionToken_ == token) {
        user_.reset();
        sessionToken_.clear();
      }
      if (done) done(error);
    });
  });
}

void SqliteCloudBackend::Find(const CloudQuery& query, FindCallback done) {
  Run([this, query, token = sessionToken_,
       done = std::move(done)](cloud::SqliteStore& store) mutable {
    std::vector<Json> rows;
    CloudError error = store.Find({token, false}, query, rows);
    Post([error, rows = std::move(rows), className = query.className(), done = std::move(done)] {
      Logged("query", error);
      std::vector<CloudObjectPtr> objects;
      if (!error) {
        objects.reserve(rows.size());
        for (const auto& row : rows) {
          auto object = CloudObject::Create(className);
          cloud::FillObject(*object, row);
          objects.push_back(std::move(object));
        }
      }
      if (done) done(error, std::move(objects));
    });
  });
}

void SqliteCloudBackend::Fetch(CloudObjectPtr object, DoneCallback done) {
  if (!object || object->isNew()) {
    Post([done = std::move(done)] {
      if (done)
        done(CloudError::Make(CloudError::Code::InvalidInput, "fetch of an unsaved object"));
    });
    return;
  }
  if (auto e = cloud::CheckClassName(object->className())) {
    Post([e, done = std::move(done)] {
      if (done) done(e);
    });
    return;
  }
  Run([this, className = object->className(), id = object->objectId(), object,
       token = sessionToken_, done = std::move(done)](cloud::SqliteStore& store) mutable {
    Json row;
    CloudError error = store.Get({token, false}, className, id, row);
    Post([error, row = std::move(row), object = std::move(object), done = std::move(done)] {
      Logged("fetch", error);
      if (!error) {
        CloudObjectAccess::ClearFields(*object);
        CloudObjectAccess::ClearChanges(*object);
        cloud::FillObject(*object, row);
      }
      if (done) done(error);
    });
  });
}

void SqliteCloudBackend::Save(CloudObjectPtr object, DoneCallback done) {
  auto plan = std::make_shared<cloud::SavePlan>();
  if (auto e = cloud::BuildSavePlan(object, *plan)) {
    Post([e, done = std::move(done)] {
      Logged("save", e);
      if (done) done(e);
    });
    return;
  }
  if (plan->entries.empty()) {
    Post([done = std::move(done)] {
      if (done) done(CloudError::Ok());
    });
    return;
  }
  Run([this, entries = plan->entries, plan, token = sessionToken_,
       done = std::move(done)](cloud::SqliteStore& store) mutable {
    std::vector<cloud::SaveResult> results;
    CloudError error = store.Save({token, false}, std::move(entries), results);
    Post([error, results = std::move(results), plan, done = std::move(done)] {
      Logged("save", error);
      if (!error) cloud::ApplySaveResults(*plan, results);
      if (done) done(error);
    });
  });
}

}  // namespace pa
