#pragma once

// The embedded cloud backend: the game's default, needing nothing but a data folder. One
// SQLite database that every arena process of the machine shares. Writes run in order on a
// worker thread of this backend, saves queued together sharing one commit; reads run at once
// on the caller's thread from a connection of their own (once it has read the file through, as
// the writer's does first), unless this backend's own writes are still under way (then they
// queue behind them, so a client reads what it wrote). Every answer comes from Pump().
//
// A build without threads (the page in a browser) does the same work inside Pump() instead:
// the writes queued since the last frame, saves sharing one commit as on the worker, and the
// log's checkpoint; nothing waits on a thread, and nothing starts one.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/cloud.h"
#include "services/cloud/completion_queue.h"
#include "services/cloud/push_events.h"

namespace pa::cloud {
class PushQueue;
class SqliteStore;
class WalCheckpointer;
}  // namespace pa::cloud

namespace pa {

class SqliteCloudBackend final : public CloudBackend {
 public:
  // The database file inside a data folder.
  static constexpr const char* kFileName = "cloud.sqlite3";

  // Where the backend's own work runs: on its threads (the writer, the reader's warm-up, the
  // log's checkpoints), or inside Pump() on the game's thread.
  enum class Work { OnThreads, InPump };
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // A page built without threads.
  static constexpr Work kDefaultWork = Work::InPump;
#else
  static constexpr Work kDefaultWork = Work::OnThreads;
#endif

  // Opens (or creates and seeds) the database at `path`. Null with `error` on failure.
  static std::unique_ptr<SqliteCloudBackend> Open(const std::string& path, std::string& error,
                                                  Work work = kDefaultWork);
  ~SqliteCloudBackend() override;

  void SetResponseValidation(bool on) override {
    validation_ = on;
  }
  void SignUp(const std::string& userName, const std::string& password, DoneCallback done) override;
  void LogIn(const std::string& userName, const std::string& password, DoneCallback done) override;
  void LogOut(DoneCallback done) override;
  const CloudUser* currentUser() const override {
    return user_ ? &*user_ : nullptr;
  }

  void Find(const CloudQuery& query, FindCallback done) override;
  void Fetch(CloudObjectPtr object, DoneCallback done) override;
  void Save(CloudObjectPtr object, DoneCallback done) override;

  int AddRegistrationHandler(RegistrationHandler handler) override;
  int AddNotificationHandler(NotificationHandler handler) override;
  void RemoveHandler(int id) override {
    push_.Remove(id);
  }

  void Pump() override;

  // Hands a notification to this process's handlers at the next Pump(). Notifications for
  // every client of the database go through `arena-ctl push send` (PushQueue).
  void DeliverNotification(std::string payload);
  // How often a client with notification handlers looks for new notifications.
  static constexpr std::chrono::milliseconds kPushPollInterval{1000};
  // Requests queued or running, for tests that wait without a frame loop.
  bool Idle() const;
  // Whether reads have their own connection yet (it reads the file through first), for
  // benchmarks of the steady state.
  bool ReadsWarm() const {
    return readerWarm_.load(std::memory_order_acquire);
  }
  // Commits the worker made for saves so far, for tests that saves queued together share one.
  int SaveCommits() const;

  // Saves one commit carries at most, so the first of them is not kept waiting for long.
  static constexpr std::size_t kMaxSavesPerCommit = 64;

 private:
  using Job = std::function<void(cloud::SqliteStore&)>;
  // A save waits in the queue with what answers it.
  struct QueuedSave;
  using Task = std::variant<Job, std::unique_ptr<QueuedSave>>;

  SqliteCloudBackend(Work work, std::unique_ptr<cloud::SqliteStore> writer,
                     std::unique_ptr<cloud::SqliteStore> reader,
                     std::unique_ptr<cloud::WalCheckpointer> checkpointer,
                     std::unique_ptr<cloud::PushQueue> pushQueue, std::int64_t pushAfter);
  void PollPush();
  void Run(Task task);
  // On the reader at once when the worker has nothing of ours, else queued behind it.
  void Read(Job job);
  // The next queued task when it is a save.
  std::unique_ptr<QueuedSave> NextSave();
  void RunSaves();
  // Sign-up or log-in: the store's call on the worker, then the new session on the main thread.
  void StartSession(bool logIn, const std::string& userName, const std::string& password,
                    DoneCallback done);
  void Post(std::function<void()> completion) {
    completions_.Post(std::move(completion));
  }
  void WorkerLoop();
  // Runs the task at the front of the queue (a save with the saves queued behind it); false
  // when there is none.
  bool RunNextTask();

  const Work work_;
  std::unique_ptr<cloud::WalCheckpointer> checkpointer_;
  std::unique_ptr<cloud::SqliteStore> writer_;  // the worker's only
  // The main thread's only once warm; until then the warm-up thread's, and reads queue.
  std::unique_ptr<cloud::SqliteStore> reader_;
  std::atomic<bool> readerWarm_ = false;
  std::thread warmUp_;
  std::thread worker_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  int running_ = 0;
  int saveCommits_ = 0;
  bool stopping_ = false;

  cloud::CompletionQueue completions_;
  cloud::PushEvents push_;
  bool registrationDelivered_ = false;
  std::unique_ptr<cloud::PushQueue> pushQueue_;  // the worker's only
  std::int64_t pushAfter_ = 0;                   // the worker's: the last notification read
  bool pushPolling_ = false;
  std::chrono::steady_clock::time_point nextPushPoll_{};
  std::optional<CloudUser> user_;
  std::string sessionToken_;  // in memory only
  bool validation_ = false;
};

}  // namespace pa
