#pragma once

// The cloud backend over the Parse Server REST API, for a real deployment. Requests run on
// libcurl's multi interface and progress in Pump(), on the main thread; nothing blocks a
// frame. Session tokens stay in memory.

#include <memory>
#include <optional>
#include <string>

#include "platform/cloud.h"
#include "services/cloud/cloud_json.h"
#include "services/cloud/completion_queue.h"
#include "services/cloud/http_client.h"
#include "services/cloud/push_events.h"

namespace pa {

class ParseCloudBackend final : public CloudBackend {
 public:
  struct Settings {
    std::string serverUrl;  // e.g. https://game.example/parse
    std::string applicationId;
    std::string clientKey;  // optional
    // Operators only (arena-ctl, test preparation): every request passes access control.
    std::string masterKey;
    long connectTimeoutMs = 5000;
    long requestTimeoutMs = 15000;
  };

  // Null with `error` when the settings cannot work (no URL, not http(s), no application id).
  static std::unique_ptr<ParseCloudBackend> Create(Settings settings, std::string& error);
  ~ParseCloudBackend() override;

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

  // A raw REST call (path below the server URL, e.g. "/schemas/player"), for the operator
  // tool. The answer's JSON, or the error.
  using RawCallback = std::function<void(const CloudError&, const cloud::Json&)>;
  void Call(const std::string& method, const std::string& path, const cloud::Json& body,
            RawCallback done);
  bool Idle() const;
  // Waits for network activity up to `ms`, for callers without a frame loop.
  void Wait(int ms) { http_.Wait(ms); }

  // Requests sent so far, for the benchmark's count of round trips.
  long RequestCount() const { return requests_; }

 private:
  struct SaveRun;
  explicit ParseCloudBackend(Settings settings);
  // `requestId` names a write that may be sent again; the server applies it once.
  void Send(const std::string& method, const std::string& path, const cloud::Json* body,
            bool mayRetry, RawCallback done, const std::string& requestId = {});
  void Deliver(std::function<void()> completion) { completions_.Post(std::move(completion)); }
  void StartSession(const char* what, const std::string& path, const std::string& userName,
                    const std::string& password, DoneCallback done);
  void RegisterInstallation();
  void SaveRound(std::shared_ptr<SaveRun> run);

  Settings settings_;
  cloud::HttpClient http_;
  cloud::CompletionQueue completions_;
  cloud::PushEvents push_;
  std::optional<CloudUser> user_;
  std::string sessionToken_;
  std::string installationId_;
  bool registrationStarted_ = false;
  bool validation_ = false;
  long requests_ = 0;
};

}  // namespace pa
