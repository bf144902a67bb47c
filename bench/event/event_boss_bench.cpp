// The budget: one client's boss update costs under 1 ms of main-thread time. Measured on the
// embedded backend: the update call (the decrement's save plan, handed to the backend's
// worker) plus the frame pumps until its answer is delivered; the worker's own SQLite time is
// off the main thread and left out. "budget_share" is the main-thread time over that 1 ms.
//
// The frame budget: the boss update never makes a frame longer than 50 ms. "max_main_ms" is
// the longest single main-thread slice (the update call or one frame's pump) of the run; the
// "Contended" runs have three other players' clients on the same database file, each writing
// its damage back to back (far more often than once a minute), so its locks are as busy as a
// shared backend gets. "max_cpu_ms" is that slice's own CPU time: far below its wall time,
// the thread was waiting (on a lock, or for a core the others held), not working.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/records/event_boss_hp.h"
#include "platform/services.h"
#include "services/cloud/cloud_admin.h"
#include "services/cloud/sqlite_backend.h"
#include "services/crypto/openssl_crypto.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Fixture {
  fs::path dir;
  pa::OpenSslCrypto crypto;
  std::unique_ptr<pa::SqliteCloudBackend> cloud;
  std::shared_ptr<EventBossHp> hp;
  std::string error;

  Fixture() {
    dir = fs::temp_directory_path() / ("pa-boss-bench-" + std::to_string(std::random_device()()));
    auto admin = pa::cloud::CloudAdmin::Embedded(dir.string(), error);
    std::string id;
    if (!admin || admin->CreateBoss(2000000000, 0, 3, id)) return;
    cloud = pa::SqliteCloudBackend::Open((dir / "cloud.sqlite3").string(), error);
    pa::InstallServices({.crypto = &crypto, .cloud = cloud.get()});
    bool done = false;
    cloud->SignUp("bench" + id, "pw", [&](const pa::CloudError&) { done = true; });
    while (!done)
      cloud->Pump();
    auto record = pa::CloudObject::WithoutData("eventboss", id);
    done = false;
    cloud->Fetch(record, [&](const pa::CloudError&) { done = true; });
    while (!done)
      cloud->Pump();
    hp = EventBossHp::Make(record);
  }
  ~Fixture() {
    pa::InstallServices({});
    cloud.reset();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

// Other clients on the same database, each on its own connection and thread.
class Rivals {
 public:
  Rivals(const fs::path& database, const std::string& bossId, int count) {
    for (int i = 0; i < count; ++i)
      threads_.emplace_back([this, database, bossId, i] { Fight(database, bossId, i); });
  }
  ~Rivals() {
    stop_ = true;
    for (auto& t : threads_)
      t.join();
  }

 private:
  void Fight(const fs::path& database, const std::string& bossId, int n) {
    std::string error;
    auto cloud = pa::SqliteCloudBackend::Open(database.string(), error);
    if (!cloud) return;
    auto await = [&](auto call) {
      bool done = false;
      call([&](const pa::CloudError&) { done = true; });
      while (!done && !stop_)
        cloud->Pump();
    };
    await([&](auto done) { cloud->SignUp("rival" + std::to_string(n) + bossId, "pw", done); });
    auto record = pa::CloudObject::WithoutData("eventboss", bossId);
    while (!stop_) {
      record->Increment("hp", -1);
      await([&](auto done) { cloud->Save(record, done); });
    }
  }

  std::atomic<bool> stop_ = false;
  std::vector<std::thread> threads_;
};

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Round(benchmark::State& state, int damage, int rivalCount = 0) {
  Fixture f;
  if (!f.hp) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  Rivals rivals(f.dir / "cloud.sqlite3", f.hp->Record()->objectId(), rivalCount);
  double mainThread = 0;
  double longest = 0;
  double longestCpu = 0;
  int failed = 0;
  for (auto _ : state) {
    int totalDamage = damage;
    bool answered = false;
    auto start = Clock::now();
    double startCpu = ThreadCpuSeconds();
    f.hp->Update(totalDamage, [&](const EventBossHp::Answer& a) {
      answered = true;
      failed += a.acknowledged ? 0 : 1;
    });
    auto slice = [&] {
      const double spent = std::chrono::duration<double>(Clock::now() - start).count();
      mainThread += spent;
      if (spent > longest) {
        longest = spent;
        longestCpu = ThreadCpuSeconds() - startCpu;
      }
    };
    slice();
    while (!answered) {
      start = Clock::now();
      startCpu = ThreadCpuSeconds();
      f.cloud->Pump();
      slice();
      // A frame's worth of waiting, off the clock: the worker writes meanwhile.
      if (!answered) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  if (failed) state.SkipWithError("an update was not acknowledged");
  const double perRound = mainThread / static_cast<double>(state.iterations());
  state.counters["main_us"] = perRound * 1e6;
  state.counters["budget_share"] = perRound / 1e-3;
  state.counters["max_main_ms"] = longest * 1e3;
  state.counters["max_cpu_ms"] = longestCpu * 1e3;
}

// A write of the minute's damage: the decrement and its answer.
void BM_BossWrite(benchmark::State& state) {
  Round(state, 37);
}
BENCHMARK(BM_BossWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// A minute without hits: the record is fetched so the gauge follows the others.
void BM_BossRefresh(benchmark::State& state) {
  Round(state, 0);
}
BENCHMARK(BM_BossRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BossWriteContended(benchmark::State& state) {
  Round(state, 37, 3);
}
BENCHMARK(BM_BossWriteContended)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BossRefreshContended(benchmark::State& state) {
  Round(state, 0, 3);
}
BENCHMARK(BM_BossRefreshContended)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
