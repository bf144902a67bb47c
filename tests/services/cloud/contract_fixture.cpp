/*
 * Turns the callback-style CloudBackend into blocking calls for tests, and supplies the backend
 * kinds those tests run on: embedded SQLite, working on threads or inside Pump(), and a Parse
 * Server. Every synchronous helper goes through Call, which starts a request and pumps the backend
 * on the calling thread until the callback has run. SetUp must come before Admin, and for the
 * embedded kind before NewClient too, as it makes the folder and the admin object. Clients of one
 * embedded kind meet in one database file, Parse clients on one server.
 */
#include "contract_fixture.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "services/cloud/parse_backend.h"
#include "services/cloud/sqlite_backend.h"

namespace pa::cloud::testing {
namespace fs = std::filesystem;

// The condition is tested before the deadline, so one that already holds returns true without a
// pump, even with a limit of zero. The limit is looked at only between pumps: a Pump() that blocks
// can overrun it.
bool PumpUntil(CloudBackend& backend, const std::function<bool()>& done,
               std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    backend.Pump();
    // Asking again after the pump saves the 1 ms sleep when that very pump brought the answer.
    if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

CloudError Call(CloudBackend& backend,
                const std::function<void(CloudBackend::DoneCallback)>& start) {
  bool finished = false;
  CloudError result;
  start([&](const CloudError& e) {
    result = e;
    finished = true;
  });
  // A backend must answer from Pump(), never inside the starting call, as callers may not be ready
  // for the callback yet. An early answer fails the test but is still returned, since the wait
  // below then ends at once.
  EXPECT_FALSE(finished) << "answered inside the call";
  if (!PumpUntil(backend, [&] { return finished; })) {
    ADD_FAILURE() << "no answer in time";
    // The failure is already recorded; returning an error as well stops a caller that checks only
    // the result from taking the time-out for success.
    return CloudError::Make(CloudError::Code::Network, "test time-out");
  }
  return result;
}

CloudError SignUp(CloudBackend& backend, const std::string& name, const std::string& password) {
  return Call(backend, [&](auto done) { backend.SignUp(name, password, done); });
}
CloudError LogIn(CloudBackend& backend, const std::string& name, const std::string& password) {
  return Call(backend, [&](auto done) { backend.LogIn(name, password, done); });
}
CloudError Save(CloudBackend& backend, const CloudObjectPtr& object) {
  return Call(backend, [&](auto done) { backend.Save(object, done); });
}
CloudError Fetch(CloudBackend& backend, const CloudObjectPtr& object) {
  return Call(backend, [&](auto done) { backend.Fetch(object, done); });
}
CloudError Find(CloudBackend& backend, const CloudQuery& query,
                std::vector<CloudObjectPtr>& found) {
  return Call(backend, [&](auto done) {
    backend.Find(query, [&found, done](const CloudError& e, std::vector<CloudObjectPtr> objects) {
      // The list is handed over before done marks the call as finished. It replaces the earlier
      // contents even when e is an error; only a time-out leaves them alone.
      found = std::move(objects);
      done(e);
    });
  });
}

// The prefix is followed by a random part fixed for the process and a running number: with
// "3fa9c1" drawn, "u" gives "u3fa9c10", then "u3fa9c11". A forked child inherits both parts, so it
// must add something of its own.
std::string UniqueName(const std::string& prefix) {
  static std::atomic<int> counter{0};
  static const std::string run = [] {
    std::random_device rd;
    std::ostringstream out;
    out << std::hex << (rd() & 0xffffff);
    return out.str();
  }();
  return prefix + run + std::to_string(counter++);
}

namespace {

class EmbeddedKind final : public BackendKind {
 public:
  explicit EmbeddedKind(SqliteCloudBackend::Work work) : work_(work) {}
  void SetUp() override {
    dir_ = fs::temp_directory_path() / UniqueName("pa-cloud-contract-");
    fs::create_directories(dir_);
    std::string error;
    admin_ = CloudAdmin::Embedded(dir_.string(), error);
    // ASSERT leaves only this function, with admin_ still null; Admin() must not be called after
    // such a failure.
    ASSERT_TRUE(admin_) << error;
  }
  void TearDown() override {
    // The admin's hold on the database ends before its folder is deleted. The error_code form
    // keeps a failed clean-up from throwing.
    admin_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::unique_ptr<CloudBackend> NewClient() override {
    std::string error;
    auto backend =
        SqliteCloudBackend::Open((dir_ / SqliteCloudBackend::kFileName).string(), error, work_);
    EXPECT_TRUE(backend) << error;
    return backend;
  }
  std::unique_ptr<CloudBackend> DeadClient() override { return nullptr; }
  CloudAdmin& Admin() override { return *admin_; }

 private:
  SqliteCloudBackend::Work work_;
  fs::path dir_;
  std::unique_ptr<CloudAdmin> admin_;
};

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // Binding to port 0 lets the system choose; this call reads the chosen port back into addr.
  // Nothing reserves it after close().
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// There is no TearDown here, so records stay on the server after a test; names from UniqueName
// keep tests and runs apart.
class ParseKind final : public BackendKind {
 public:
  ParseKind() {
    const char* url = std::getenv("PA_PARSE_URL");
    const char* app = std::getenv("PA_PARSE_APP_ID");
    const char* keyFile = std::getenv("PA_PARSE_MASTER_KEY_FILE");
    // All three variables or none: with one missing, url_ stays empty and Unavailable() gives the
    // reason to skip.
    if (url && app && keyFile) {
      url_ = url;
      app_ = app;
      masterKey_ = ReadFile(keyFile);
    }
  }
  std::string Unavailable() const override {
    return url_.empty() ? "no Parse Server (run through with_parse_server.sh)" : "";
  }
  void SetUp() override {
    std::string error;
    admin_ = CloudAdmin::Parse(url_, app_, masterKey_, error);
    ASSERT_TRUE(admin_) << error;
    // Clients may not create classes: prepare them as the operators' init does. Once is
    // enough for the whole run.
    static bool prepared = false;
    if (!prepared) {
      CloudError e = admin_->Init();
      ASSERT_FALSE(e) << e.message;
      // Every deployment has its "version" record (the embedded one seeds its own).
      e = admin_->SetVersion("0.0.1", "0.0.1", 100);
      ASSERT_FALSE(e) << e.message;
      // Set only after both steps succeeded, so a failed preparation is tried again by the next
      // SetUp.
      prepared = true;
    }
  }
  std::unique_ptr<CloudBackend> NewClient() override {
    // The master key goes to the admin alone; a client is made without it and so is held to a
    // player's rights.
    ParseCloudBackend::Settings settings{url_, app_, "", "", 5000, 15000};
    std::string error;
    auto client = ParseCloudBackend::Create(settings, error);
    EXPECT_TRUE(client) << error;
    return client;
  }
  std::unique_ptr<CloudBackend> DeadClient() override {
    // A loopback port that was free a moment ago: nothing answers there.
    ParseCloudBackend::Settings settings{
        "http://127.0.0.1:" + std::to_string(FreePort()) + "/parse", app_, "", "", 2000, 4000};
    std::string error;
    return ParseCloudBackend::Create(settings, error);
  }
  CloudAdmin& Admin() override { return *admin_; }

 private:
  std::string url_, app_, masterKey_;
  std::unique_ptr<CloudAdmin> admin_;
};

}  // namespace

std::unique_ptr<BackendKind> MakeEmbeddedKind() {
  return std::make_unique<EmbeddedKind>(SqliteCloudBackend::Work::OnThreads);
}
std::unique_ptr<BackendKind> MakeEmbeddedInPumpKind() {
  return std::make_unique<EmbeddedKind>(SqliteCloudBackend::Work::InPump);
}
std::unique_ptr<BackendKind> MakeParseKind() {
  return std::make_unique<ParseKind>();
}

}  // namespace pa::cloud::testing
