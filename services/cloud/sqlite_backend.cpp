/*
 * Splits each cloud request into a job that works on the database and a completion, run by Pump(),
 * that updates the session or the objects and calls the game back. Jobs take copies of what they
 * need when the request is made, the session token included, and hand their outcome to Post. That
 * is why user_ and sessionToken_ need no lock, while the task queue, running_, saveCommits_ and
 * stopping_ are guarded by mutex_. Jobs and saves share one queue and keep its order; only a read
 * may pass it by, and only when nothing is queued or running.
 */
#include "services/cloud/sqlite_backend.h"

#include <spdlog/spdlog.h>

#include <filesystem>

#include "platform/access/cloud_object_access.h"
#include "services/cloud/cloud_checks.h"
#include "services/cloud/cloud_json.h"
#include "services/cloud/database_file.h"
#include "services/cloud/push_queue.h"
#include "services/cloud/save_plan.h"
#include "services/cloud/sqlite_store.h"
#include "services/cloud/wal_checkpointer.h"

#ifndef PA_GAME_VERSION
#error "PA_GAME_VERSION must name the build's version"
#endif

namespace pa {
namespace {

using cloud::Json;

// A CloudError tests true when it holds a failure, so successes are not logged.
void Logged(const char* what, const CloudError& error) {
  if (error) spdlog::warn("cloud: {} failed: {}", what, error.message);
}

}  // namespace

// Held through a unique_ptr, so the request stays at one address while its owner moves from the
// queue to the batch's list. The answer gets the same request back after the commit and takes the
// error and results out of it.
struct SqliteCloudBackend::QueuedSave {
  cloud::SqliteStore::SaveRequest request;
  std::function<void(cloud::SqliteStore::SaveRequest&)> answer;
};

std::unique_ptr<SqliteCloudBackend> SqliteCloudBackend::Open(const std::string& path,
                                                             std::string& error, Work work) {
  // A first start may come before anything else made the data folder.
  std::error_code ec;
  auto folder = std::filesystem::path(path).parent_path();
  // A bare file name has no parent folder to create. A failure here is not reported by itself; it
  // shows when the database is opened.
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  // Asked before the store is opened, because opening can create the file.
  const bool existed = std::filesystem::exists(path, ec);
  // A first start that could not write the new database leaves no empty file behind, which
  // the next start would take for a lost one.
  auto abandon = [&](std::unique_ptr<cloud::SqliteStore> store) {
    // The connection is closed before its files are removed.
    store.reset();
    std::error_code sizeError;
    // Only a file that is new in this run and still empty is removed; one that existed, has
    // content or cannot be measured stays.
    if (existed || std::filesystem::file_size(path, sizeError) != 0 || sizeError) return;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      std::filesystem::remove(path + suffix, sizeError);
  };
  auto writer = cloud::SqliteStore::Open(path, error);
  if (!writer) {
    spdlog::error("cloud: cannot open the database {}: {}", path, error);
    abandon(nullptr);
    return nullptr;
  }
  std::string seedError;
  // False with an empty seedError is no failure: there was nothing to seed. Only a text in it
  // stops the start.
  if (writer->SeedOnce(PA_GAME_VERSION, seedError)) {
    spdlog::info("cloud: new database {}: version {} at rate 100 and one event boss", path,
                 PA_GAME_VERSION);
  } else if (!seedError.empty()) {
    // The writer is asked about the full disk here, before abandon takes it and closes it.
    error = writer->diskFull() ? cloud::DiskFullError(seedError) : seedError;
    spdlog::error("cloud: cannot prepare the database {}: {}", path, error);
    abandon(std::move(writer));
    return nullptr;
  }
  auto reader = cloud::SqliteStore::Open(path, error);
  auto checkpointer =
      reader ? cloud::WalCheckpointer::Open(path, error, work == Work::OnThreads) : nullptr;
  // This one test covers both failures, since a missing reader leaves the checkpointer null and
  // its own message in error.
  if (!checkpointer) {
    spdlog::error("cloud: cannot open the database {}: {}", path, error);
    return nullptr;
  }
  // The writer gets a reference, and checkpointer_ is declared before writer_ in the class, so it
  // is destroyed after it. Keep that order.
  writer->HandOffCheckpoints(*checkpointer);
  // Without its table the game still plays; it only hears no notifications.
  std::string pushError;
  std::int64_t pushAfter = 0;
  auto pushQueue = cloud::PushQueue::Open(path, pushError);
  if (!pushQueue || !pushQueue->LastId(pushAfter, pushError)) {
    spdlog::warn("cloud: no notifications in this run: {}", pushError);
    pushQueue.reset();
  }
  // The constructor is private, so make_unique could not call it.
  return std::unique_ptr<SqliteCloudBackend>(
      new SqliteCloudBackend(work, std::move(writer), std::move(reader), std::move(checkpointer),
                             std::move(pushQueue), pushAfter));
}

SqliteCloudBackend::SqliteCloudBackend(Work work, std::unique_ptr<cloud::SqliteStore> writer,
                                       std::unique_ptr<cloud::SqliteStore> reader,
                                       std::unique_ptr<cloud::WalCheckpointer> checkpointer,
                                       std::unique_ptr<cloud::PushQueue> pushQueue,
                                       std::int64_t pushAfter)
    : work_(work),
      checkpointer_(std::move(checkpointer)),
      writer_(std::move(writer)),
      reader_(std::move(reader)),
      pushQueue_(std::move(pushQueue)),
      pushAfter_(pushAfter) {
  // Saves read the pages they change (an index entry that moves, a new id's place) through
  // the writer's own mapping: it is read through first as well.
  Run(Job([](cloud::SqliteStore& store) { store.WarmUp(); }));
  // Both warm-ups wait in the queue for the first Pump(), the writer's ahead of the reader's;
  // reads asked for before then queue behind them.
  if (work_ == Work::InPump) {
    Run(Job([this](cloud::SqliteStore&) {
      reader_->WarmUp();
      readerWarm_.store(true, std::memory_order_release);
    }));
    return;
  }
  warmUp_ = std::thread([this] {
    reader_->WarmUp();
    // The release pairs with the acquire in Read: a thread that sees true also sees all that the
    // warm-up did to the reader, and may use it from then on.
    readerWarm_.store(true, std::memory_order_release);
  });
  // The writer's warm-up was queued before this thread existed, so its notify woke nobody. That is
  // harmless, as WorkerLoop looks at the queue before it sleeps.
  worker_ = std::thread([this] { WorkerLoop(); });
}

SqliteCloudBackend::~SqliteCloudBackend() {
  if (work_ == Work::InPump) {
    // Requests already made still run, so a save the game sent while quitting is kept.
    while (RunNextTask()) {
    }
    return;
  }
  warmUp_.join();
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the worker cannot miss it between testing its condition and going to
    // sleep.
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void SqliteCloudBackend::WorkerLoop() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // Requests already made still run, so a save the game sent while quitting is kept.
      if (tasks_.empty()) return;
    }
    // Called with the lock released: RunNextTask takes mutex_ itself and would deadlock otherwise.
    RunNextTask();
  }
}

bool SqliteCloudBackend::RunNextTask() {
  Job job;
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return false;
    // A job is taken off the queue here. A save stays at the front for NextSave to take, and the
    // empty job sends control to RunSaves.
    if (auto* front = std::get_if<Job>(&tasks_.front())) {
      job = std::move(*front);
      tasks_.pop_front();
    }
    // Counted under the same lock that removes a job, so Read and Idle never find an empty queue
    // and nothing running while a job is in progress.
    ++running_;
  }
  if (job) {
    job(*writer_);
  } else {
    RunSaves();
  }
  std::lock_guard lock(mutex_);
  --running_;
  return true;
}

std::unique_ptr<SqliteCloudBackend::QueuedSave> SqliteCloudBackend::NextSave() {
  std::lock_guard lock(mutex_);
  if (tasks_.empty()) return nullptr;
  auto* save = std::get_if<std::unique_ptr<QueuedSave>>(&tasks_.front());
  // A job at the front ends the batch, so no save overtakes it. With save, save, log-out, save
  // queued, the first two share a commit and the last waits for the log-out.
  if (!save) return nullptr;
  auto out = std::move(*save);
  tasks_.pop_front();
  return out;
}

void SqliteCloudBackend::RunSaves() {
  // Saves that arrive while the batch is being written (the rest of a frame's, or those made
  // while the last commit was on its way to the disk) join it, up to the commit.
  std::vector<std::unique_ptr<QueuedSave>> saves;
  {
    cloud::SqliteStore::SaveBatch batch(*writer_);
    // Seventy saves queued together make one commit of 64 and another of 6.
    while (saves.size() < kMaxSavesPerCommit) {
      auto save = NextSave();
      if (!save) break;
      batch.Add(save->request);
      saves.push_back(std::move(save));
    }
    batch.Commit();
  }
  {
    std::lock_guard lock(mutex_);
    ++saveCommits_;
  }
  // Answers go out after Commit, so no caller hears of a save before the shared commit has been
  // attempted.
  for (auto& save : saves)
    save->answer(save->request);
}

void SqliteCloudBackend::Run(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  if (work_ == Work::OnThreads) wake_.notify_one();
}

void SqliteCloudBackend::Read(Job job) {
  {
    std::lock_guard lock(mutex_);
    // A Find right after a Save in the same frame sees the queued save and lines up behind it. It
    // then runs on the writer's connection, as every queued job does.
    if (!readerWarm_.load(std::memory_order_acquire) || !tasks_.empty() || running_ > 0) {
      tasks_.push_back(std::move(job));
      wake_.notify_one();
      return;
    }
  }
  // Runs without the lock, so a long query does not hold up the worker's queue. The answer still
  // goes through Post, so the callback never runs inside the request itself.
  job(*reader_);
}

int SqliteCloudBackend::SaveCommits() const {
  std::lock_guard lock(mutex_);
  return saveCommits_;
}

bool SqliteCloudBackend::Idle() const {
  std::lock_guard lock(mutex_);
  return tasks_.empty() && running_ == 0 && completions_.Empty();
}

void SqliteCloudBackend::Pump() {
  if (work_ == Work::InPump) {
    // What the worker would have done since the last frame, in the order it was asked for;
    // what the answers below ask for waits for the next frame.
    while (RunNextTask()) {
    }
    checkpointer_->CheckpointIfAsked();
  }
  completions_.Pump();
  // Registration has nothing to reach on this machine; it finishes at once, for the
  // listeners present when it does.
  if (!registrationDelivered_ && push_.HasRegistrationHandlers()) {
    // Set before the handlers are called, so a Pump() from inside one would not register twice.
    registrationDelivered_ = true;
    push_.Registered(std::nullopt);
  }
  PollPush();
}

void SqliteCloudBackend::PollPush() {
  // While nobody listens, pushAfter_ does not move, so the first handler added gets everything
  // appended since the database was opened. The pushPolling_ flag keeps a slow read from piling up
  // further polls.
  if (!pushQueue_ || pushPolling_ || !push_.HasNotificationHandlers()) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < nextPushPoll_) return;
  nextPushPoll_ = now + kPushPollInterval;
  pushPolling_ = true;
  Run(Job([this](cloud::SqliteStore&) {
    std::vector<std::string> payloads;
    std::string error;
    if (!pushQueue_->ReadAfter(pushAfter_, payloads, error))
      spdlog::warn("cloud: notifications not read: {}", error);
    // Posted after a failed read as well, with whatever was read: otherwise pushPolling_ would
    // stay true and polling would end for good.
    Post([this, payloads = std::move(payloads)] {
      pushPolling_ = false;
      for (const std::string& payload : payloads)
        push_.Notified(payload);
    });
  }));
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
        // The session changes only here, so a request made after LogIn but before this completion
        // still carries the earlier token. A failed log-in leaves the current session alone.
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
        // Cleared only if the token is still the one this call ended. A log-in answered in the
        // meantime has put in a new one, and that player stays signed in.
        user_.reset();
        sessionToken_.clear();
      }
      if (done) done(error);
    });
  });
}

void SqliteCloudBackend::Find(const CloudQuery& query, FindCallback done) {
  Read([this, query, token = sessionToken_,
        done = std::move(done)](cloud::SqliteStore& store) mutable {
    std::vector<cloud::StoredRow> rows;
    CloudError error = store.Find({token, false}, query, rows);
    // The job hands over plain rows, and the objects are built in the completion, on the thread
    // that pumps. After a failure the callback gets an empty list.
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
    // Refusals are posted too, so the caller can rely on done running later, from Pump().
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
  // The class name and id are copied out now, so the job need not read the object, which the game
  // may be changing meanwhile.
  Read([this, className = object->className(), id = object->objectId(), object,
        token = sessionToken_, done = std::move(done)](cloud::SqliteStore& store) mutable {
    cloud::StoredRow row;
    CloudError error = store.Get({token, false}, className, id, row);
    Post([error, row = std::move(row), object = std::move(object), done = std::move(done)] {
      Logged("fetch", error);
      if (!error) {
        // Both are cleared before filling: keys no longer stored disappear, and local changes not
        // yet saved are dropped. After a failed fetch the object keeps everything.
        CloudObjectAccess::ClearFields(*object);
        CloudObjectAccess::ClearChanges(*object);
        cloud::FillObject(*object, row);
      }
      if (done) done(error);
    });
  });
}

void SqliteCloudBackend::Save(CloudObjectPtr object, DoneCallback done) {
  // Built during the call, so changes made to the objects afterwards are not part of this save. It
  // is shared because the answer and then its completion both hold it.
  auto plan = std::make_shared<cloud::SavePlan>();
  if (auto e = cloud::BuildSavePlan(object, *plan)) {
    Post([e, done = std::move(done)] {
      Logged("save", e);
      if (done) done(e);
    });
    return;
  }
  // Nothing has changed, so the save succeeds without a task or a commit.
  if (plan->entries.empty()) {
    Post([done = std::move(done)] {
      if (done) done(CloudError::Ok());
    });
    return;
  }
  auto save = std::make_unique<QueuedSave>();
  save->request.caller = {sessionToken_, false};
  // Copied, not moved: the plan keeps its own entries for ApplySaveResults, whatever the save
  // rules adjust in the request's.
  save->request.entries = plan->entries;
  save->request.writeId = plan->writeId;
  save->answer = [this, plan, done = std::move(done)](cloud::SqliteStore::SaveRequest& request) {
    Post([error = std::move(request.error), results = std::move(request.results), plan,
          done = std::move(done)] {
      Logged("save", error);
      // Skipped on failure, so the changes are not marked as sent and can go out with a later
      // save.
      if (!error) cloud::ApplySaveResults(*plan, results);
      if (done) done(error);
    });
  };
  Run(std::move(save));
}

}  // namespace pa
