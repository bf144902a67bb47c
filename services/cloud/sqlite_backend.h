#pragma once

// The embedded cloud backend: the game's default, needing nothing but a data folder. One
// SQLite database that every arena process of the machine shares; requests run in order on a
// worker thread of this backend and answer from Pump().

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/cloud.h"
#include "services/cloud/completion_queue.h"
#include "services/cloud/push_events.h"

namespace pa::cloud {
class SqliteStore;
}

namespace pa {

class SqliteCloudBackend final : public CloudBackend {
 public:
  // The database file inside a data folder.
  static constexpr const char* kFileName = "cloud.sqlite3";

  // Opens (or creates and seeds) the database at `path`. Null with `error` on failure.
  static std::unique_ptr<SqliteCloudBackend> Open(const std::string& path, std::string& error);
  ~SqliteCloudBackend() override;

  void SetResponseValidation(bool on) override { validation_ = on; }
  void SignUp(const std::string& userName, const std::string& password, DoneCallback done) override;
  void LogIn(const std::string& userName, const std::string& password, DoneCallback done) override;
  void LogOut(DoneCallback done) override;
  const CloudUser* currentUser() const override { return user_ ? &*user_ : nullptr; }

  void Find(const CloudQuery& query, FindCallback done) override;
  void Fetch(CloudObjectPtr object, DoneCallback done) override;
  void Save(CloudObjectPtr object, DoneCallback done) override;

  int AddRegistrationHandler(RegistrationHandler handler) override;
  int AddNotificationHandler(NotificationHandler handler) override;
  void RemoveHandler(int id) override { push_.Remove(id); }

  void Pump() override;

  // There is no push service on the machine; tests and tools hand a notification in here and
  // it reaches the handlers at the next Pump().
  void DeliverNotification(std::string payload);
  // Requests queued or running, for tests that wait without a frame loop.
  bool Idle() const;

 private:
  using Task = std::function<void(cloud::SqliteStore&)>;
  explicit SqliteCloudBackend(std::unique_ptr<cloud::SqliteStore> store);
  void Run(Task task);
  // Sign-up or log-in: the store's call on the worker, then the new session on the main thread.
  void StartSession(bool logIn, const std::string& userName, const std::string& password,
                    DoneCallback done);
  void Post(std::function<void()> completion) { completions_.Post(std::move(completion)); }
  void WorkerLoop();

  std::unique_ptr<cloud::SqliteStore> store_;  // the worker's only
  std::thread worker_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  int running_ = 0;
  bool stopping_ = false;

  cloud::CompletionQueue completions_;
  cloud::PushEvents push_;
  bool registrationDelivered_ = false;
  std::optional<CloudUser> user_;
  std::string sessionToken_;  // in memory only
  bool validation_ = false;
};

}  // namespace pa
