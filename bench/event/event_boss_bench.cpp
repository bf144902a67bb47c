// The budget: one client's boss update costs under 1 ms of main-thread time. Measured on the
// embedded backend: the update call (the decrement's save plan, handed to the backend's
// worker) plus the frame pumps until its answer is delivered; the worker's own SQLite time is
// off the main thread and left out. "budget_share" is the main-thread time over that 1 ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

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

void Round(benchmark::State& state, int damage) {
  Fixture f;
  if (!f.hp) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  double mainThread = 0;
  int failed = 0;
  for (auto _ : state) {
    int totalDamage = damage;
    bool answered = false;
    auto start = Clock::now();
    f.hp->Update(totalDamage, [&](const EventBossHp::Answer& a) {
      answered = true;
      failed += a.acknowledged ? 0 : 1;
    });
    mainThread += std::chrono::duration<double>(Clock::now() - start).count();
    while (!answered) {
      start = Clock::now();
      f.cloud->Pump();
      mainThread += std::chrono::duration<double>(Clock::now() - start).count();
      // A frame's worth of waiting, off the clock: the worker writes meanwhile.
      if (!answered) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  if (failed) state.SkipWithError("an update was not acknowledged");
  const double perRound = mainThread / static_cast<double>(state.iterations());
  state.counters["main_us"] = perRound * 1e6;
  state.counters["budget_share"] = perRound / 1e-3;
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

}  // namespace

BENCHMARK_MAIN();
