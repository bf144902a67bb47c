// cloud-bench: the cloud backend's budgets, measured in one run.
//
//   cloud-bench [--players N] [--rounds R] [--db FILE]
//     embedded figures with N player objects (default 1,000,000; the file is kept and reused
//     when --db is given). With PA_PARSE_URL, PA_PARSE_APP_ID and PA_PARSE_MASTER_KEY_FILE set
//     (tests/services/cloud/with_parse_server.sh sets them) the same workload also runs against
//     that Parse Server and the ratios are printed.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "services/cloud/cloud_admin.h"
#include "services/cloud/crypto.h"
#include "services/cloud/parse_backend.h"
#include "services/cloud/sqlite_backend.h"
#include "services/cloud/sqlite_store.h"

namespace {

using namespace pa;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Stats {
  double p50 = 0, p99 = 0, mean = 0;
};

Stats Summarise(std::vector<double> us) {
  Stats s;
  if (us.empty()) return s;
  std::sort(us.begin(), us.end());
  s.p50 = us[us.size() / 2];
  s.p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  for (double v : us)
    s.mean += v;
  s.mean /= us.size();
  return s;
}

// CPU time of this thread: what a frame loses, whatever else the machine is running.
double ThreadMicros() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

double Micros(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

std::vector<double> Time(int rounds, const std::function<void()>& op) {
  std::vector<double> out;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    op();
    out.push_back(Micros(Clock::now() - t0));
  }
  return out;
}

void Print(const char* what, const Stats& s, const char* budget) {
  std::printf("%-44s p50 %10.1f us  p99 %10.1f us   (%s)\n", what, s.p50, s.p99, budget);
}

// Pumps until the callback came; the bench spins rather than sleeps, so the wait adds nothing.
bool Wait(CloudBackend& backend, const bool& done) {
  auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!done && Clock::now() < deadline)
    backend.Pump();
  return done;
}

CloudError Sync(CloudBackend& b, const std::function<void(CloudBackend::DoneCallback)>& start) {
  bool done = false;
  CloudError result;
  start([&](const CloudError& e) {
    result = e;
    done = true;
  });
  if (!Wait(b, done)) return CloudError::Make(CloudError::Code::Network, "time-out");
  return result;
}

CloudError SyncFind(CloudBackend& b, const CloudQuery& q, std::vector<CloudObjectPtr>& out) {
  bool done = false;
  CloudError result;
  b.Find(q, [&](const CloudError& e, std::vector<CloudObjectPtr> objects) {
    result = e;
    out = std::move(objects);
    done = true;
  });
  if (!Wait(b, done)) return CloudError::Make(CloudError::Code::Network, "time-out");
  return result;
}

void Die(const std::string& message) {
  std::fprintf(stderr, "cloud-bench: %s\n", message.c_str());
  std::exit(1);
}

void FillPlayers(const std::string& path, long players) {
  std::string error;
  auto store = cloud::SqliteStore::Open(path, error);
  if (!store) Die(error);
  std::string seedError;
  store->SeedOnce("bench", seedError);
  std::vector<cloud::Json> rows;
  store->Find({"", true}, CloudQuery("player").Limit(1), rows);
  if (!rows.empty()) return;  // a kept database
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> level(1, 1000);
  auto t0 = Clock::now();
  constexpr long kBatch = 20000;
  for (long start = 0; start < players; start += kBatch) {
    std::vector<cloud::SaveEntry> entries;
    for (long i = start; i < std::min(players, start + kBatch); ++i) {
      cloud::SaveEntry e;
      e.className = "player";
      e.set = {{"userName", "bench" + std::to_string(i)},
               {"playerName", "P" + std::to_string(i)},
               {"level", level(rng)},
               {"exp", 0}};
      e.acl = CloudAcl::PublicReadOwnerWrite("owner" + std::to_string(i));
      entries.push_back(std::move(e));
    }
    std::vector<cloud::SaveResult> results;
    if (auto e = store->Save({"", true}, std::move(entries), results)) Die(e.message);
  }
  std::printf("filled %ld players in %.1f s\n", players,
              std::chrono::duration<double>(Clock::now() - t0).count());
}

CloudObjectPtr NewPlayer(CloudBackend& b, int level) {
  auto acl = CloudAcl::PublicReadOwnerWrite(b.currentUser()->objectId);
  auto player = CloudObject::Create("player");
  player->SetAcl(acl);
  player->Set("userName", b.currentUser()->userName);
  player->Set("playerName", "bench");
  player->Set("level", level);
  player->Set("exp", 0);
  for (int i = 0; i < 7; ++i) {
    auto item = CloudObject::Create("item");
    item->SetAcl(acl);
    for (const char* key : {"item_id", "exp", "option0", "option1", "option2"})
      item->Set(key, 0);
    player->Set("item" + std::to_string(i), item);
  }
  return player;
}

// The comparison workload, the same calls on any backend.
struct Workload {
  Stats create, get, rank, login;
};

Workload RunWorkload(const std::function<std::unique_ptr<CloudBackend>()>& make, int rounds) {
  Workload w;
  auto b = make();
  std::string name = "cmp" + cloud::RandomObjectId();
  if (auto e = Sync(*b, [&](auto d) { b->SignUp(name, "pw-bench", d); })) Die(e.message);
  std::vector<CloudObjectPtr> created;
  w.create = Summarise(Time(rounds, [&] {
    auto zonbi = CloudObject::Create("zonbi");
    zonbi->SetAcl(CloudAcl::PublicReadOwnerWrite(b->currentUser()->objectId));
    zonbi->Set("userName", name);
    zonbi->Set("stage", 0);
    zonbi->Set("point", 0);
    if (auto e = Sync(*b, [&](auto d) { b->Save(zonbi, d); })) Die(e.message);
    created.push_back(zonbi);
  }));
  int k = 0;
  w.get = Summarise(Time(rounds, [&] {
    auto o = CloudObject::WithoutData("zonbi", created[k++ % created.size()]->objectId());
    if (auto e = Sync(*b, [&](auto d) { b->Fetch(o, d); })) Die(e.message);
  }));
  w.rank = Summarise(Time(rounds, [&] {
    std::vector<CloudObjectPtr> found;
    if (auto e = SyncFind(*b, CloudQuery("player").OrderByDescending("level").Limit(10), found)) {
      Die(e.message);
    }
  }));
  w.login = Summarise(Time(std::max(3, rounds / 5), [&] {
    auto other = make();
    if (auto e = Sync(*other, [&](auto d) { other->LogIn(name, "pw-bench", d); })) {
      Die(e.message);
    }
  }));
  return w;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  std::string out = s.str();
  while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
    out.pop_back();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  long players = 1000000;
  int rounds = 200;
  std::string db;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--players") {
      players = std::atol(argv[i + 1]);
    } else if (flag == "--rounds") {
      rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (flag == "--db") {
      db = argv[i + 1];
    }
  }
  fs::path temp;
  if (db.empty()) {
    temp = fs::temp_directory_path() / ("pa-cloud-bench-" + cloud::RandomObjectId());
    fs::create_directories(temp);
    db = (temp / SqliteCloudBackend::kFileName).string();
  }
  FillPlayers(db, players);

  std::printf("\nembedded, in-process, %ld player objects\n", players);
  std::string error;
  auto store = cloud::SqliteStore::Open(db, error);
  if (!store) Die(error);
  std::vector<cloud::Json> rows;
  auto rank = Summarise(Time(rounds * 5, [&] {
    store->Find({"", true}, CloudQuery("player").OrderByDescending("level").Limit(10), rows);
  }));
  Print("ranking query (top 10 by level)", rank, "budget p99 < 1000 us");
  std::mt19937 rng(11);
  std::uniform_int_distribution<long> pick(0, std::max(0L, players - 1));
  auto lookup = Summarise(Time(rounds * 5, [&] {
    store->Find({"", true},
                CloudQuery("player").WhereEqualTo("userName", "bench" + std::to_string(pick(rng))),
                rows);
  }));
  Print("player by user name", lookup, "budget p99 < 100 us");

  auto backend = SqliteCloudBackend::Open(db, error);
  if (!backend) Die(error);
  std::string user = "saver" + cloud::RandomObjectId();
  if (auto e = Sync(*backend, [&](auto d) { backend->SignUp(user, "pw-bench", d); })) {
    Die(e.message);
  }
  auto player = NewPlayer(*backend, 1);
  if (auto e = Sync(*backend, [&](auto d) { backend->Save(player, d); })) Die(e.message);
  int n = 0;
  auto save = Summarise(Time(rounds, [&] {
    ++n;
    player->Set("level", 1 + n % 900);
    player->Set("exp", n);
    for (int i = 0; i < 7; ++i)
      player->GetObject("item" + std::to_string(i))->Set("exp", n + i);
    if (auto e = Sync(*backend, [&](auto d) { backend->Save(player, d); })) Die(e.message);
  }));
  Print("save of a player with 7 items (FULL sync)", save, "budget < 5000 us");
  auto kdf = cloud::PasswordKdfParameters();
  auto login = Summarise(Time(std::max(5, rounds / 10), [&] {
    auto other = SqliteCloudBackend::Open(db, error);
    if (auto e = Sync(*other, [&](auto d) { other->LogIn(user, "pw-bench", d); })) {
      Die(e.message);
    }
  }));
  std::printf("log-in KDF: Argon2id, %llu passes, %zu MiB, 1 lane, 16-byte salt per user\n",
              kdf.opsLimit, kdf.memLimitBytes >> 20);
  Print("log-in (including the KDF)", login, "budget < 100000 us");
  backend.reset();
  store.reset();

  const char* url = std::getenv("PA_PARSE_URL");
  const char* app = std::getenv("PA_PARSE_APP_ID");
  const char* keyFile = std::getenv("PA_PARSE_MASTER_KEY_FILE");
  if (url && app && keyFile) {
    std::string masterKey = ReadFile(keyFile);
    auto admin = cloud::CloudAdmin::Parse(url, app, masterKey, error);
    if (!admin) Die(error);
    if (auto e = admin->Init()) Die(e.message);
    auto parse = [&]() -> std::unique_ptr<CloudBackend> {
      std::string err;
      auto c = ParseCloudBackend::Create({url, app, "", "", 5000, 15000}, err);
      if (!c) Die(err);
      return c;
    };
    // Rounds trips and main-thread time of the REST client.
    auto rest = ParseCloudBackend::Create({url, app, "", "", 5000, 15000}, error);
    std::string restUser = "rest" + cloud::RandomObjectId();
    if (auto e = Sync(*rest, [&](auto d) { rest->SignUp(restUser, "pw-bench", d); })) {
      Die(e.message);
    }
    auto restPlayer = NewPlayer(*rest, 1);
    if (auto e = Sync(*rest, [&](auto d) { rest->Save(restPlayer, d); })) Die(e.message);
    double mainThreadUs = 0;
    long requests = 0;
    int saves = std::max(5, rounds / 4);
    for (int r = 0; r < saves; ++r) {
      restPlayer->Set("level", 2 + r);
      for (int i = 0; i < 7; ++i) {
        restPlayer->GetObject("item" + std::to_string(i))->Set("exp", r + i);
      }
      long before = rest->RequestCount();
      bool done = false;
      double t0 = ThreadMicros();
      rest->Save(restPlayer, [&](const CloudError&) { done = true; });
      mainThreadUs += ThreadMicros() - t0;
      while (!done) {
        double p0 = ThreadMicros();
        rest->Pump();
        mainThreadUs += ThreadMicros() - p0;
        rest->Wait(1);  // a frame's idle time, not counted
      }
      requests += rest->RequestCount() - before;
    }
    std::printf("\nREST: a player save with 7 changed items: 2 round trips, %.1f HTTP requests\n",
                static_cast<double>(requests) / saves);
    std::printf("REST: main-thread CPU time per request %.1f us (budget < 1000 us)\n",
                mainThreadUs / static_cast<double>(requests));

    std::printf("\nsame workload, %d rounds each\n", rounds);
    auto embedded = RunWorkload(
        [&]() -> std::unique_ptr<CloudBackend> {
          std::string err;
          auto b = SqliteCloudBackend::Open(db, err);
          if (!b) Die(err);
          return b;
        },
        rounds);
    auto remote = RunWorkload(parse, rounds);
    auto row = [](const char* what, const Stats& e, const Stats& p) {
      std::printf("%-22s embedded p50 %9.1f us   parse p50 %9.1f us   ratio %6.1fx\n", what, e.p50,
                  p.p50, p.p50 / std::max(e.p50, 0.001));
    };
    row("create", embedded.create, remote.create);
    row("get by id", embedded.get, remote.get);
    row("ranking query", embedded.rank, remote.rank);
    row("log-in", embedded.login, remote.login);
  }
  if (!temp.empty()) {
    std::error_code ec;
    fs::remove_all(temp, ec);
  }
  return 0;
}
