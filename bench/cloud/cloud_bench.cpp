// cloud-bench: the cloud backend's budgets, measured in one run.
//
//   cloud-bench [--players N] [--rounds R] [--db FILE]
//     the game's backend calls on the embedded store holding N player records (default
//     1,000,000; the file is kept and reused when --db is given), next to the disk's own flush.
//     Run under tests/services/cloud/with_parse_server.sh (PA_PG_FSYNC=on for honest write
//     figures), the same calls also run against that Parse Server on PostgreSQL, loaded with the
//     same N players, and the ratios are printed.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_workload.h"
#include "parse_loader.h"
#include "services/cloud/cloud_admin.h"
#include "services/cloud/crypto.h"
#include "services/cloud/parse_backend.h"
#include "services/cloud/sqlite_backend.h"
#include "services/cloud/sqlite_store.h"

namespace {

using namespace pa;
using namespace pa::bench;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Takes the first three fields of /proc/loadavg. Where that cannot be read the strings stay empty,
// and the report shows blanks instead of stopping.
std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Drops trailing newlines and spaces, so a key file saved with a final line break still gives the
// bare key. A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  std::string out = s.str();
  while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
    out.pop_back();
  return out;
}

void FillPlayers(const std::string& path, long players) {
  std::string error;
  auto store = cloud::SqliteStore::Open(path, error);
  if (!store) Die(error);
  std::string seedError;
  store->SeedOnce("bench", seedError);
  std::vector<cloud::StoredRow> rows;
  store->Find({"", true}, CloudQuery("player").Limit(1), rows);
  // One player found is enough to take the file as filled; the count is not compared with
  // `players`. A kept file must therefore hold at least the players this run picks from, or the id
  // lookup in main stops the program.
  if (!rows.empty()) return;  // a kept database
  // The fixed seed gives each fresh file the same sequence of levels, so runs with the same player
  // count work on like data.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> level(1, 1000);
  auto t0 = Clock::now();
  constexpr long kBatch = 20000;
  // Saves in batches so that only one batch of entries is in memory at a time. The last may be
  // short: 50,000 players go in as 20,000, 20,000 and 10,000.
  for (long start = 0; start < players; start += kBatch) {
    std::vector<cloud::SaveEntry> entries;
    for (long i = start; i < std::min(players, start + kBatch); ++i) {
      cloud::SaveEntry e;
      e.className = "player";
      e.set = {{"userName", BenchUserName(i)},
               {"playerName", "P" + std::to_string(i)},
               {"level", level(rng)},
               {"exp", 0}};
      e.acl = CloudAcl::PublicReadOwnerWrite("owner" + std::to_string(i));
      entries.push_back(std::move(e));
    }
    std::vector<cloud::SaveResult> results;
    if (auto e = store->Save({"", true}, std::move(entries), results)) Die(e.message);
  }
  std::printf("filled %ld embedded players in %.1f s\n", players,
              std::chrono::duration<double>(Clock::now() - t0).count());
}

// The least any durable write costs on this disk: one page of fresh bytes rewritten in place
// and flushed (the disk answers a page it already holds the same far more slowly, so every
// sample writes new bytes). Sampled between the embedded writes, so both see the same disk.
class FlushProbe {
 public:
  // Writes all 64 pages and flushes them before the first sample. The file then has its full
  // 262,144 bytes, so a sample overwrites existing pages and its flush does not have to record a
  // growing file.
  explicit FlushProbe(const fs::path& folder) : path_(folder / "flush-probe"), page_(4096) {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd_ < 0) Die("cannot write in " + folder.string());
    for (int i = 0; i < kPages; ++i)
      Write(i);
    ::fsync(fd_);
  }
  ~FlushProbe() {
    ::close(fd_);
    fs::remove(path_);
  }
  // The time covers filling the page, writing it and flushing it. Samples go round the pages in
  // turn: the 64th goes to page 63 and the 65th back to page 0.
  void Sample() {
    auto t0 = Clock::now();
    Write(next_++ % kPages);
    ::fdatasync(fd_);
    samples_.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  Stats Result() const { return Summarise(samples_); }

 private:
  static constexpr int kPages = 64;
  // Refills the shared buffer from a generator that runs on between calls, then writes it at the
  // page's own offset, so page 3 starts at byte 12,288.
  void Write(int page) {
    for (auto& b : page_)
      b = static_cast<char>(rng_());
    if (::pwrite(fd_, page_.data(), page_.size(), page * 4096L) < 0) Die("write failed");
  }
  fs::path path_;
  std::vector<char> page_;
  std::mt19937 rng_{3};
  int fd_ = -1;
  int next_ = 0;
  std::vector<double> samples_;
};

// Saves of several players made in one frame: how long until all are durable, in how many
// commits. With the work in Pump (a page without threads) that time is spent in the next
// frame's Pump, on the game's thread.
void SavesOfOneFrame(const std::string& db, int players, SqliteCloudBackend::Work work) {
  // Creates the records one by one first, then times 50 rounds of updates to them. A round runs
  // from the first Save to the last answer, and the backend's commit counter, read before and
  // after, tells how many commits the round shared.
  std::string error;
  auto backend = SqliteCloudBackend::Open(db, error, work);
  if (!backend) Die(error);
  // The account has to exist before the records, whose access control names its id.
  Call(*backend, "sign-up",
       [&](auto d) { backend->SignUp("frame" + cloud::RandomObjectId(), "pw", d); });
  std::vector<CloudObjectPtr> records;
  for (int i = 0; i < players; ++i) {
    auto item = CloudObject::Create("item");
    item->SetAcl(CloudAcl::PublicReadOwnerWrite(backend->currentUser()->objectId));
    item->Set("exp", 0);
    Call(*backend, "create", [&](auto d) { backend->Save(item, d); });
    records.push_back(item);
  }
  std::vector<double> frames;
  int commits = 0;
  for (int round = 0; round < 50; ++round) {
    int before = backend->SaveCommits();
    int answered = 0;
    auto t0 = Clock::now();
    // Pump is not called between these saves, so they are all handed over before the loop below
    // collects the answers, as when one frame makes them.
    for (auto& record : records) {
      record->Increment("exp", 1);
      backend->Save(record, [&](const CloudError& e) {
        if (e) Die("save: " + e.message);
        ++answered;
      });
    }
    while (answered < players)
      backend->Pump();
    frames.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    // Summed over the rounds and divided by 50 in the report: 8 saves sharing one commit each
    // round print 1.0, a commit for each save would print 8.0.
    commits += backend->SaveCommits() - before;
  }
  auto s = Summarise(frames);
  std::printf(
      "%d saves made in one frame (%s): all durable after p50 %.0f us, p99 %.0f us, in %.1f "
      "commits on average\n",
      players,
      work == SqliteCloudBackend::Work::InPump ? "work in Pump, on the game's thread"
                                               : "on the backend's threads",
      s.p50, s.p99, commits / 50.0);
}

// Both vectors must follow the order of kOperations, as RunWorkload returns them. A null `parse`
// leaves out the comparison columns.
void PrintTable(const std::vector<Stats>& embedded, const std::vector<Stats>* parse) {
  std::printf("\n%-22s %12s %12s", "operation", "embedded p50", "p99");
  if (parse) std::printf(" %12s %12s %10s", "parse p50", "p99", "p50 ratio");
  std::printf("   (us)\n");
  for (int i = 0; i < kOperationCount; ++i) {
    std::printf("%-22s %12.1f %12.1f", kOperations[i], embedded[i].p50, embedded[i].p99);
    if (parse) {
      const auto& p = (*parse)[i];
      // The ratio is Parse over embedded, so 3000 us against 150 us prints 20.0x. The lower limit
      // of 0.001 keeps a zero embedded time from dividing by zero.
      std::printf(" %12.1f %12.1f %9.1fx", p.p50, p.p99, p.p50 / std::max(embedded[i].p50, 0.001));
    }
    std::printf("\n");
  }
}

// The REST client's own cost on the main thread per request, for a player save with items.
void RestClientCost(const ParseCloudBackend::Settings& settings, int saves) {
  // Adds up the CPU time this thread spends in Save and Pump, then divides it by the requests the
  // client counted. Time spent waiting for the server is left out, as is work on other threads.
  std::string error;
  auto rest = ParseCloudBackend::Create(settings, error);
  if (!rest) Die(error);
  Call(*rest, "sign-up", [&](auto d) { rest->SignUp("rest" + cloud::RandomObjectId(), "pw", d); });
  auto player = CloudObject::Create("player");
  player->SetAcl(CloudAcl::PublicReadOwnerWrite(rest->currentUser()->objectId));
  // The backends take a player record only in its owner's name.
  player->Set("userName", rest->currentUser()->userName);
  // The items are attached and saved once before the measured loop, which fetches them by these
  // keys and changes them.
  for (int i = 0; i < 7; ++i)
    player->Set("item" + std::to_string(i), CloudObject::Create("item"));
  Call(*rest, "save", [&](auto d) { rest->Save(player, d); });
  auto cpu = [] {
    timespec ts{};
    // The thread's own CPU clock stands still while the thread sleeps. The result is in
    // microseconds: 2 s and 500,000 ns make 2,000,500.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
  };
  double mainThreadUs = 0;
  long requests = 0;
  for (int r = 0; r < saves; ++r) {
    player->Set("level", 2 + r % 900);
    // Each item gets a value one higher than in the round before, so all seven have changed at
    // each save.
    for (int i = 0; i < 7; ++i)
      player->GetObject("item" + std::to_string(i))->Set("exp", r + i);
    long before = rest->RequestCount();
    bool done = false;
    double t0 = cpu();
    rest->Save(player, [&](const CloudError&) { done = true; });
    mainThreadUs += cpu() - t0;
    while (!done) {
      double p0 = cpu();
      rest->Pump();
      mainThreadUs += cpu() - p0;
      rest->Wait(1);  // a frame's idle time, not counted
    }
    // Taken as a difference, so the sign-up and the first save do not count.
    requests += rest->RequestCount() - before;
  }
  std::printf(
      "REST client: a player save with 7 changed items takes %.1f HTTP requests; main-"
      "thread CPU time %.1f us per request\n",
      static_cast<double>(requests) / saves, mainThreadUs / static_cast<double>(requests));
}

}  // namespace

// Fills or reuses the embedded store, runs the workload on it, and repeats the workload on a Parse
// Server if the environment names one. The store must be filled before the lookup handle and the
// backends use it, and the handle is closed before a temporary folder is removed.
int main(int argc, char** argv) {
  long players = 1000000;
  int rounds = 200;
  std::string db;
  // Arguments are read in pairs of flag and value, so a flag at the end without a value stops the
  // program.
  for (int i = 1; i < argc; i += 2) {
    std::string flag = argv[i];
    if (i + 1 >= argc) Die(flag + " needs a value");
    if (flag == "--players") {
      // Text that is not a number reads as 0 and is raised to 1, so there is at least one player
      // to pick.
      players = std::max(1L, std::atol(argv[i + 1]));
    } else if (flag == "--rounds") {
      rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (flag == "--db") {
      db = argv[i + 1];
    } else {
      Die("unknown flag " + flag + " (--players N, --rounds R, --db FILE)");
    }
  }
  std::printf("load average at start: %s\n", LoadAverage().c_str());
  // Stays empty when --db is given; the end of main removes the folder only if this was set.
  fs::path temp;
  if (db.empty()) {
    temp = fs::temp_directory_path() / ("pa-cloud-bench-" + cloud::RandomObjectId());
    fs::create_directories(temp);
    db = (temp / SqliteCloudBackend::kFileName).string();
  }
  FillPlayers(db, players);

  std::string error;
  // A second handle on the same file, used to turn player indexes into object ids outside the
  // timed calls.
  auto lookup = cloud::SqliteStore::Open(db, error);
  if (!lookup) Die(error);
  Target embedded{[&]() -> std::unique_ptr<CloudBackend> {
                    std::string err;
                    auto b = SqliteCloudBackend::Open(db, err);
                    if (!b) Die(err);
                    // Waits until the backend reports its reads warm. RunWorkload connects outside
                    // its timed calls, so this wait does not reach the figures.
                    while (!b->ReadsWarm())
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    return b;
                  },
                  [&](const std::vector<long>& picks) {
                    std::vector<std::string> ids;
                    std::vector<cloud::StoredRow> rows;
                    for (long p : picks) {
                      lookup->Find({"", true},
                                   CloudQuery("player").WhereEqualTo("userName", BenchUserName(p)),
                                   rows);
                      if (rows.size() != 1) Die("a bench player is missing");
                      ids.push_back(rows[0].objectId);
                    }
                    return ids;
                  }};

  // The probe has to write in the database's folder to measure the same disk. A bare file name has
  // an empty parent path, which becomes the current folder.
  FlushProbe probe(fs::path(db).parent_path().empty() ? fs::path(".") : fs::path(db).parent_path());
  // Set on the embedded target alone; the Parse target keeps the default that does nothing.
  embedded.afterWrite = [&] { probe.Sample(); };
  auto embeddedStats = RunWorkload(embedded, players, rounds);
  // Holds one sample for each timed write. Four operations write through afterWrite, so 200 rounds
  // give 800 samples.
  auto floor = probe.Result();
  std::printf("\n%ld players each, %d rounds per write, %d per read\n", players, rounds,
              rounds * 5);
  std::printf(
      "disk flush (4 KiB of new bytes rewritten + fdatasync, between the embedded "
      "writes) p50 %.1f us, p99 %.1f us\n",
      floor.p50, floor.p99);
  // The indexes 0, 5, 6 and 7 are places in kOperations and must move with it if operations are
  // added or reordered.
  std::printf(
      "embedded writes at p50: create %.2fx, save %.2fx, save with items %.2fx, "
      "increment %.2fx the flush\n",
      embeddedStats[0].p50 / floor.p50, embeddedStats[5].p50 / floor.p50,
      embeddedStats[6].p50 / floor.p50, embeddedStats[7].p50 / floor.p50);
  SavesOfOneFrame(db, 8, SqliteCloudBackend::Work::OnThreads);
  SavesOfOneFrame(db, 8, SqliteCloudBackend::Work::InPump);

  const char* url = std::getenv("PA_PARSE_URL");
  const char* app = std::getenv("PA_PARSE_APP_ID");
  const char* keyFile = std::getenv("PA_PARSE_MASTER_KEY_FILE");
  // All three variables are needed for the comparison; with one missing, the embedded figures are
  // printed alone.
  if (!url || !app || !keyFile) {
    PrintTable(embeddedStats, nullptr);
    std::printf(
        "(no Parse Server: run under tests/services/cloud/with_parse_server.sh for the "
        "comparison)\n");
  } else {
    auto admin = cloud::CloudAdmin::Parse(url, app, ReadFile(keyFile), error);
    if (!admin) Die(error);
    // Init comes before the loader, which writes table rows directly and relies on the class
    // having been made through Parse.
    if (auto e = admin->Init()) Die(e.message);
    ParsePlayers parsePlayers = LoadParsePlayers(players);
    ParseCloudBackend::Settings settings{url, app, "", "", 5000, 15000};
    Target parse{[&]() -> std::unique_ptr<CloudBackend> {
                   std::string err;
                   auto c = ParseCloudBackend::Create(settings, err);
                   if (!c) Die(err);
                   return c;
                 },
                 [&](const std::vector<long>& picks) {
                   std::vector<std::string> ids;
                   // Ids follow from the index alone here, so no request is needed to find them.
                   for (long p : picks)
                     ids.push_back(parsePlayers.ObjectId(p));
                   return ids;
                 }};
    // The loaded rows are checked before anything is timed on them. The backend made for this
    // lives until the call returns.
    CheckParsePlayers(*parse.connect(), parsePlayers);
    auto parseStats = RunWorkload(parse, players, rounds);
    std::printf("PostgreSQL: fsync %s, synchronous_commit %s\n", parsePlayers.fsync.c_str(),
                parsePlayers.synchronousCommit.c_str());
    // A quarter of the rounds, but at least 5: 200 rounds make 50 saves.
    RestClientCost(settings, std::max(5, rounds / 4));
    PrintTable(embeddedStats, &parseStats);
  }
  std::printf("load average at end: %s\n", LoadAverage().c_str());
  // Closes the lookup's database before its folder is deleted.
  lookup.reset();
  if (!temp.empty()) {
    // With an error code, a failed removal does not throw, and the run still ends normally with
    // its results printed.
    std::error_code ec;
    fs::remove_all(temp, ec);
  }
  return 0;
}
