// The embedded backend's own promises: its first start, its indexes, durability settings,
// secrets kept out of the file, all-or-nothing saves, several processes on one file.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "contract_fixture.h"
#include "services/cloud/cloud_admin.h"
#include "services/cloud/database_file.h"
#include "services/cloud/sqlite_backend.h"
#include "services/cloud/sqlite_store.h"

namespace pa::cloud::testing {
namespace {

namespace fs = std::filesystem;

class SqliteBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / UniqueName("pa-cloud-sqlite-");
    fs::create_directories(dir_);
    path_ = (dir_ / SqliteCloudBackend::kFileName).string();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::unique_ptr<SqliteCloudBackend> Open() {
    std::string error;
    auto backend = SqliteCloudBackend::Open(path_, error);
    EXPECT_TRUE(backend) << error;
    return backend;
  }
  // A class of players' notes with none of the game's record rules, for tests of how saves
  // are stored rather than of what a record may hold.
  void DefineNotes() {
    std::string error;
    auto store = SqliteStore::Open(path_, error);
    ASSERT_TRUE(store) << error;
    ClassSchema notes;
    notes.name = "note";
    notes.fields = {{"owner", "String", ""}, {"text", "String", ""}, {"n", "Number", ""}};
    const Json everyone = {{"*", true}}, signedIn = {{"requiresAuthentication", true}};
    notes.permissions = {
        {"find", everyone}, {"get", everyone}, {"create", signedIn}, {"update", signedIn}};
    ASSERT_FALSE(store->DefineClass(notes));
  }
  std::string FileBytes() {
    std::string all;
    for (const char* suffix : {"", "-wal"}) {
      std::ifstream in(path_ + suffix, std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      all += s.str();
    }
    return all;
  }
  fs::path dir_;
  std::string path_;
};

TEST_F(SqliteBackendTest, FirstStartSeedsThisBuildsVersionAndOneLiveBossOnce) {
  // The backend closes at the end of each pass, so the second pass opens a file that is already
  // seeded. Seeding again would show up as two rows in the counts below.
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    auto backend = Open();
    // A CloudError is true when it holds an error, so ASSERT_FALSE means that the call went
    // through. The name is a new one each time, since the first pass's user is still in the file.
    ASSERT_FALSE(SignUp(*backend, UniqueName("u"), "pw"));
    std::vector<CloudObjectPtr> found;
    ASSERT_FALSE(Find(*backend, CloudQuery("version"), found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->GetString("android"), PA_GAME_VERSION);
    EXPECT_EQ(found[0]->GetInt("exp"), 100);
    // The same vector is passed again; a count of one also shows that Find replaces its contents,
    // as the version row would otherwise make it two.
    ASSERT_FALSE(Find(*backend, CloudQuery("eventboss").WhereGreaterThan("hp", 0), found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_GT(found[0]->GetInt("vit"), 0);
  }
}

// Reads the plan text SQLite gives for each query. SCAN there means walking a whole table or
// index, and TEMP B-TREE means sorting rows after they were fetched. The test depends on the names
// in that text, so renaming the index or the alias o in the store's SQL needs a change here as
// well.
TEST_F(SqliteBackendTest, TheGamesQueriesWalkAnIndex) {
  std::string error;
  auto store = SqliteStore::Open(path_, error);
  ASSERT_TRUE(store) << error;
  std::string seedError;
  store->SeedOnce("1", seedError);
  // In SQLite, 2 stands for FULL: with a write-ahead log, each commit is synced before it is
  // reported done, so it outlives a power cut.
  EXPECT_EQ(store->SynchronousMode(), 2) << "synchronous=FULL";
  // The first query filters on nothing, so its index has to come from the ordering: walking level
  // downwards can stop after ten rows, where a sort would have to read all players first.
  const CloudQuery queries[] = {
      CloudQuery("player").OrderByDescending("level").Limit(10),
      CloudQuery("player").WhereEqualTo("userName", "someone"),
      CloudQuery("zonbi").WhereEqualTo("userName", "someone"),
      CloudQuery("eventboss").WhereGreaterThan("hp", 0),
  };
  for (const auto& q : queries) {
    std::string plan = store->ExplainQuery(q);
    SCOPED_TRACE(plan);
    EXPECT_NE(plan.find("cloud_index_value"), std::string::npos);
    EXPECT_EQ(plan.find("SCAN o"), std::string::npos);
    EXPECT_EQ(plan.find("SCAN cloud_object"), std::string::npos);
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos);
  }
}

// Goes to the store itself, beneath the backend, because there the session token can be read. The
// store stays open while the bytes are searched, so the log has to be searched together with the
// file.
TEST_F(SqliteBackendTest, PasswordsAndSessionTokensNeverReachTheFileInClear) {
  std::string error;
  auto store = SqliteStore::Open(path_, error);
  ASSERT_TRUE(store) << error;
  SqliteStore::Session session;
  ASSERT_FALSE(store->SignUp("hunted", "Pass-Phrase-4711", session));
  // Session is filled anew, so the token searched for below is the one from the log-in.
  ASSERT_FALSE(store->LogIn("hunted", "Pass-Phrase-4711", session));
  ASSERT_EQ(session.token.size(), 64u);
  std::string bytes = FileBytes();
  EXPECT_EQ(bytes.find("Pass-Phrase-4711"), std::string::npos);
  EXPECT_EQ(bytes.find(session.token), std::string::npos);
  // The stored hash has to be found. This proves that the user's row is among the bytes searched,
  // without which the two misses above would mean nothing.
  EXPECT_NE(bytes.find("$argon2id$"), std::string::npos);
  // Each user has a salt of its own: the same password hashes differently.
  ASSERT_FALSE(store->SignUp("twin", "Pass-Phrase-4711", session));
  bytes = FileBytes();
  auto first = bytes.find("$argon2id$");
  // Starts one byte further on, or the search would find the first hash again.
  auto second = bytes.find("$argon2id$", first + 1);
  ASSERT_NE(second, std::string::npos);
  // An argon2id string opens with its version and cost settings, which both users share. Comparing
  // 90 characters reaches past those into the salt and the hash.
  EXPECT_NE(bytes.substr(first, 90), bytes.substr(second, 90));
  // A logged-out session no longer opens anything.
  ASSERT_FALSE(store->LogOut(session.token));
  std::vector<StoredRow> rows;
  EXPECT_EQ(store->Find({session.token, false}, CloudQuery("player"), rows).code,
            CloudError::Code::NotSignedIn);
}

// Reads remember sessions and the schema while the file is unchanged; a log-out or a new class,
// on the same connection or another one, is seen by the very next read.
TEST_F(SqliteBackendTest, WhatReadsRememberIsForgottenOnceTheFileChanges) {
  std::string error;
  auto reader = SqliteStore::Open(path_, error);
  auto writer = SqliteStore::Open(path_, error);
  ASSERT_TRUE(reader && writer) << error;
  std::string seedError;
  writer->SeedOnce("1", seedError);
  std::vector<StoredRow> rows;
  // The first pass logs out on the reader's own connection, the second on the other one. A reader
  // that noticed just its own changes would pass the first and fail the second.
  for (auto* logOutOn : {reader.get(), writer.get()}) {
    SCOPED_TRACE(logOutOn == reader.get() ? "same connection" : "another connection");
    SqliteStore::Session session;
    ASSERT_FALSE(writer->SignUp(UniqueName("u"), "pw", session));
    // The second read may be answered from what the first one remembered, so the log-out below has
    // a remembered session to overcome.
    for (int read = 0; read < 2; ++read)
      ASSERT_FALSE(reader->Find({session.token, false}, CloudQuery("player"), rows));
    ASSERT_FALSE(logOutOn->LogOut(session.token));
    EXPECT_EQ(reader->Find({session.token, false}, CloudQuery("player"), rows).code,
              CloudError::Code::NotSignedIn);
  }
  // This refused read comes first on purpose: it leaves the reader with a schema that has no
  // guild, so the read after DefineClass passes only if the schema is loaded again.
  ASSERT_EQ(reader->Find({"", false}, CloudQuery("guild"), rows).code, CloudError::Code::NotFound);
  ClassSchema guild;
  guild.name = "guild";
  // Opens find to everybody under "*", which lets the last read through with its empty token.
  guild.permissions = {{"find", {{"*", true}}}};
  ASSERT_FALSE(writer->DefineClass(guild));
  EXPECT_FALSE(reader->Find({"", false}, CloudQuery("guild"), rows));
}

// Saves a player with seven new items, one of which is refused. Counting the items before and
// after shows whether any of the good ones stayed behind.
TEST_F(SqliteBackendTest, ASaveWithItsChildrenIsAllOrNothing) {
  auto backend = Open();
  ASSERT_FALSE(SignUp(*backend, UniqueName("u"), "pw"));
  std::vector<CloudObjectPtr> before;
  ASSERT_FALSE(Find(*backend, CloudQuery("item").Limit(1000), before));

  auto player = CloudObject::Create("player");
  player->Set("userName", backend->currentUser()->userName);
  for (int i = 0; i < 7; ++i) {
    auto item = CloudObject::Create("item");
    // The store refuses slot 5's kind only after slots 0 to 4 went in.
    if (i == 5) {
      // Text where the other items hold a number, which the store answers with InvalidInput for
      // the whole save.
      item->Set("item_id", "five");
    } else {
      item->Set("item_id", i);
    }
    player->Set("item" + std::to_string(i), item);
  }
  EXPECT_EQ(Save(*backend, player).code, CloudError::Code::InvalidInput);
  // Undoing the rows is not enough. The objects in memory must go on counting as new too, or they
  // would claim to be stored when no row of theirs exists.
  EXPECT_TRUE(player->isNew());
  EXPECT_TRUE(player->GetObject("item0")->isNew());
  std::vector<CloudObjectPtr> after;
  ASSERT_FALSE(Find(*backend, CloudQuery("item").Limit(1000), after));
  EXPECT_EQ(after.size(), before.size());
}

// Saves made while the worker is busy (here with a log-in's slow hash) go to the disk in one
// commit, and a failing one among them is undone alone.
TEST_F(SqliteBackendTest, SavesQueuedTogetherShareOneCommitAndFailAlone) {
  auto backend = Open();
  DefineNotes();
  std::string name = UniqueName("u");
  ASSERT_FALSE(SignUp(*backend, name, "pw"));
  auto record = [&](int n) {
    auto note = CloudObject::Create("note");
    note->Set("owner", name);
    note->Set("n", n);
    return note;
  };
  auto first = record(1), last = record(3);
  // The failing save carries a new item that went in before its player was refused.
  auto refused = CloudObject::Create("player");
  auto item = CloudObject::Create("item");
  item->Set("item_id", 777);
  refused->Set("item0", item);
  refused->Set("level", "high");

  int commits = backend->SaveCommits();
  std::vector<CloudError> errors(3);
  int answered = 0;
  backend->LogIn(name, "pw", nullptr);
  for (auto [object, slot] : {std::pair{first, 0}, {refused, 1}, {last, 2}}) {
    backend->Save(object, [&, slot](const CloudError& e) {
      errors[slot] = e;
      ++answered;
    });
  }
  ASSERT_TRUE(PumpUntil(*backend, [&] { return answered == 3; }));
  EXPECT_FALSE(errors[0]);
  EXPECT_EQ(errors[1].code, CloudError::Code::InvalidInput);
  EXPECT_FALSE(errors[2]);
  EXPECT_EQ(backend->SaveCommits(), commits + 1);

  auto reader = Open();
  std::vector<CloudObjectPtr> found;
  ASSERT_FALSE(Find(*reader, CloudQuery("note").WhereEqualTo("owner", name), found));
  EXPECT_EQ(found.size(), 2u);
  ASSERT_FALSE(Find(*reader, CloudQuery("item").WhereEqualTo("item_id", 777), found));
  EXPECT_TRUE(found.empty());
}

// Reads answer from a connection of their own, yet a read made right after a save of the same
// client sees that save, and its answer comes after the save's.
TEST_F(SqliteBackendTest, AReadAfterAClientsOwnSaveSeesIt) {
  auto backend = Open();
  std::string name = UniqueName("u");
  ASSERT_FALSE(SignUp(*backend, name, "pw"));
  auto player = CloudObject::Create("player");
  player->Set("userName", name);
  player->Set("level", 1);
  ASSERT_FALSE(Save(*backend, player));

  // Each callback adds one word, or its error message on failure, so a mismatch shows both the
  // order and the reason.
  std::vector<std::string> order;
  // The stored level is still 1 here, so a read that overtook the save would come back with 1 and
  // not 7.
  player->Set("level", 7);
  backend->Save(player, [&](const CloudError& e) { order.push_back(e ? e.message : "saved"); });
  std::vector<CloudObjectPtr> found;
  backend->Find(CloudQuery("player").WhereEqualTo("userName", name),
                [&](const CloudError& e, std::vector<CloudObjectPtr> objects) {
                  order.push_back(e ? e.message : "found");
                  found = std::move(objects);
                });
  // Starts from the id alone, so the level checked below can only have come from the store.
  auto fetched = CloudObject::WithoutData("player", player->objectId());
  backend->Fetch(fetched, [&](const CloudError& e) { order.push_back(e ? e.message : "fetched"); });
  ASSERT_TRUE(PumpUntil(*backend, [&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"saved", "found", "fetched"}));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->GetInt("level"), 7);
  EXPECT_EQ(fetched->GetInt("level"), 7);

  // With nothing of its own under way, a read still answers from Pump(), never in the call.
  bool answered = false;
  // Waits until nothing is pending, since a read behind an unfinished save would be late anyway
  // and would not show that reads by themselves wait for Pump().
  ASSERT_TRUE(PumpUntil(*backend, [&] { return backend->Idle(); }));
  backend->Fetch(fetched, [&](const CloudError&) { answered = true; });
  EXPECT_FALSE(answered);
  ASSERT_TRUE(PumpUntil(*backend, [&] { return answered; }));
}

TEST_F(SqliteBackendTest, AnOperatorsNotificationReachesEveryListeningClientOnce) {
  std::string error;
  auto admin = CloudAdmin::Embedded(dir_.string(), error);
  ASSERT_TRUE(admin) << error;
  // Nobody is listening yet. Clients opened later must not be given this old notification, and the
  // exact comparison at the end would show it.
  ASSERT_FALSE(admin->SendPush("sent before anyone listened"));
  auto first = Open(), second = Open();
  std::vector<std::string> heard[2];
  first->AddNotificationHandler([&](const std::string& p) { heard[0].push_back(p); });
  second->AddNotificationHandler([&](const std::string& p) { heard[1].push_back(p); });
  // Pumps both clients for a fixed time and does not stop at the first delivery, because a second
  // copy of a notification can be noticed only by waiting on.
  auto pumpFor = [&](std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      first->Pump();
      second->Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  // Gives the early notification time to turn up wrongly, and both clients time to start
  // listening, before the one that counts is sent.
  pumpFor(std::chrono::milliseconds(200));
  ASSERT_FALSE(admin->SendPush("hello"));
  // Covers two polls and a margin: the first should deliver, and the second would deliver again if
  // a client did not remember how far it had read.
  pumpFor(SqliteCloudBackend::kPushPollInterval * 2 + std::chrono::milliseconds(300));
  for (const auto& payloads : heard)
    EXPECT_EQ(payloads, std::vector<std::string>{R"({"alert":"hello"})"});
}

// The log is copied back into the file while the backend runs (not only when the last
// connection closes), though no save waits for that copy.
TEST_F(SqliteBackendTest, SavedDataReachesTheFileWhileTheBackendRuns) {
  auto backend = Open();
  DefineNotes();
  ASSERT_FALSE(SignUp(*backend, UniqueName("u"), "pw"));
  auto fileBytes = [&] { return fs::file_size(path_); };
  auto before = fileBytes();
  // About 1,800 pages of the log, well past the point where a checkpoint is asked for.
  constexpr int kRecords = 120, kBytes = 60000;
  int answered = 0;
  for (int i = 0; i < kRecords; ++i) {
    auto record = CloudObject::Create("note");
    record->Set("text", std::string(kBytes, static_cast<char>('a' + i % 26)));
    backend->Save(record, [&](const CloudError& e) {
      EXPECT_FALSE(e) << e.message;
      ++answered;
    });
  }
  ASSERT_TRUE(PumpUntil(*backend, [&] { return answered == kRecords; }));
  EXPECT_TRUE(PumpUntil(*backend, [&] { return fileBytes() > before + kRecords * kBytes / 2; }))
      << "the file stayed at " << fileBytes() << " bytes";
}

// Three processes each take 15 points from the same boss at the same time. A lost update or a save
// refused because the file is busy would show in the final hp or in an exit code.
TEST_F(SqliteBackendTest, SeveralProcessesShareOneFile) {
  { Open(); }  // created and seeded before the others start
  constexpr int kProcesses = 3, kHits = 15;
  std::string bossId;
  {
    // Lives in an inner block so that it is closed before the forks. A SQLite connection must not
    // be carried into a child process, and a forked child has no thread but the one that called
    // fork.
    auto backend = Open();
    ASSERT_FALSE(SignUp(*backend, UniqueName("u"), "pw"));
    std::vector<CloudObjectPtr> found;
    ASSERT_FALSE(Find(*backend, CloudQuery("eventboss"), found));
    ASSERT_EQ(found.size(), 1u);
    bossId = found[0]->objectId();
  }
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // Expectations that fail in a child never reach the parent's test run, so the child gathers
    // its result in ok and hands it over as its exit code.
    if (pid == 0) {
      std::string error;
      auto backend = SqliteCloudBackend::Open(path_, error);
      int ok = backend ? 0 : 1;
      // Forked children start with the same copied memory, so the process number is added to keep
      // the names apart whatever UniqueName returns.
      if (backend && SignUp(*backend, UniqueName("p") + std::to_string(p), "pw")) ok = 1;
      auto boss = CloudObject::WithoutData("eventboss", bossId);
      for (int i = 0; backend && i < kHits; ++i) {
        // The boss was made from its id alone and its hp is unknown here, so what is saved is a
        // change of -1. Writing a computed total instead would overwrite the other processes'
        // hits.
        boss->Increment("hp", -1);
        if (Save(*backend, boss)) ok = 1;
      }
      // _exit runs no destructors, so the backend has to be closed by hand. Returning instead
      // would let the child run on into the fixture's TearDown and delete the folder under the
      // others.
      backend.reset();
      _exit(ok);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto backend = Open();
  ASSERT_FALSE(SignUp(*backend, UniqueName("u"), "pw"));
  auto boss = CloudObject::WithoutData("eventboss", bossId);
  ASSERT_FALSE(Fetch(*backend, boss));
  // 3 * 15 = 45 hits leave 99955 of the 100000 the boss was seeded with.
  EXPECT_EQ(boss->GetLong("hp"), 100000 - kProcesses * kHits);
}

// A first start on a disk with no room: the failure says the disk is full (so the player is
// not told of damage), and no empty database is left for the next start to take for a lost
// one. A child process with no room for any byte of a file stands for the full disk.
TEST_F(SqliteBackendTest, AFirstStartOnAFullDiskSaysSoAndLeavesNoEmptyDatabase) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &none);
    std::string error;
    auto backend = SqliteCloudBackend::Open(path_, error, SqliteCloudBackend::Work::InPump);
    int code = 0;
    if (backend) code |= 1;
    if (!error.starts_with(kDiskFullError)) code |= 2;
    if (fs::exists(path_) || fs::exists(path_ + "-wal") || fs::exists(path_ + "-shm")) code |= 4;
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "opened on a full disk";
  EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "not told as a full disk";
  EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "left a database behind";
  EXPECT_FALSE(fs::exists(path_));
  // With room again, the same folder starts as a first start does.
  EXPECT_TRUE(Open());
}

TEST_F(SqliteBackendTest, ACorruptFileIsRefusedWithAReason) {
  {
    std::ofstream out(path_, std::ios::binary);
    // A SQLite file begins with a fixed header text, so a file full of x cannot be taken for a
    // database.
    out << std::string(8192, 'x');
  }
  std::string error;
  EXPECT_FALSE(SqliteCloudBackend::Open(path_, error));
  EXPECT_FALSE(error.empty());
}

// The same backend in a build without threads: its work happens inside Pump() and nowhere
// else, so a frame never waits on a thread.
class SqliteInPumpTest : public SqliteBackendTest {
 protected:
  std::unique_ptr<SqliteCloudBackend> OpenInPump() {
    std::string error;
    auto backend = SqliteCloudBackend::Open(path_, error, SqliteCloudBackend::Work::InPump);
    EXPECT_TRUE(backend) << error;
    return backend;
  }
  static CloudObjectPtr Note(const std::string& owner, int n) {
    auto note = CloudObject::Create("note");
    note->Set("owner", owner);
    note->Set("n", n);
    return note;
  }
  std::size_t FoundBy(const std::string& owner) {
    auto other = Open();  // another device on the same file
    std::vector<CloudObjectPtr> found;
    EXPECT_FALSE(Find(*other, CloudQuery("note").WhereEqualTo("owner", owner), found));
    return found.size();
  }
};

std::size_t ThreadsOfThisProcess() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

TEST_F(SqliteInPumpTest, StartsNoThreadFromOpeningToClosingThroughACheckpoint) {
  DefineNotes();
  const std::size_t threads = ThreadsOfThisProcess();
  auto backend = OpenInPump();
  EXPECT_EQ(ThreadsOfThisProcess(), threads);
  const std::string name = UniqueName("u");
  ASSERT_FALSE(SignUp(*backend, name, "pw"));
  const auto before = fs::file_size(path_);
  // About 1,800 pages of the log, past the point where a checkpoint is asked for: the copy
  // into the file happens in a pump as well.
  constexpr int kRecords = 120, kBytes = 60000;
  int answered = 0;
  for (int i = 0; i < kRecords; ++i) {
    auto record = Note(std::string(kBytes, static_cast<char>('a' + i % 26)), i);
    backend->Save(record, [&](const CloudError& e) {
      EXPECT_FALSE(e) << e.message;
      ++answered;
    });
  }
  ASSERT_TRUE(PumpUntil(*backend, [&] { return answered == kRecords; }));
  backend->Pump();
  EXPECT_GT(fs::file_size(path_), before + kRecords * kBytes / 2);
  EXPECT_EQ(ThreadsOfThisProcess(), threads);
  backend.reset();
  EXPECT_EQ(ThreadsOfThisProcess(), threads);
}

// What a frame asks for is done in the next pump, saves together in one commit, and what an
// answer asks for waits for the pump after.
TEST_F(SqliteInPumpTest, AFramesRequestsRunInTheNextPumpAndItsSavesShareOneCommit) {
  DefineNotes();
  auto backend = OpenInPump();
  const std::string name = UniqueName("u");
  ASSERT_FALSE(SignUp(*backend, name, "pw"));
  const int commits = backend->SaveCommits();
  int saved = 0;
  std::vector<CloudObjectPtr> found;
  bool foundAnswered = false;
  for (int stage = 1; stage <= 3; ++stage) {
    backend->Save(Note(name, stage), [&](const CloudError& e) {
      EXPECT_FALSE(e) << e.message;
      if (++saved < 3) return;
      backend->Find(CloudQuery("note").WhereEqualTo("owner", name),
                    [&](const CloudError& e, std::vector<CloudObjectPtr> objects) {
                      EXPECT_FALSE(e) << e.message;
                      found = std::move(objects);
                      foundAnswered = true;
                    });
    });
  }
  EXPECT_EQ(FoundBy(name), 0u) << "nothing is written between pumps";
  EXPECT_EQ(backend->SaveCommits(), commits);

  backend->Pump();
  EXPECT_EQ(saved, 3);
  EXPECT_EQ(backend->SaveCommits(), commits + 1);
  EXPECT_EQ(FoundBy(name), 3u);
  EXPECT_FALSE(foundAnswered) << "a call made inside an answer is answered in a later pump";

  backend->Pump();
  EXPECT_TRUE(foundAnswered);
  EXPECT_EQ(found.size(), 3u);
}

TEST_F(SqliteInPumpTest, ASaveSentWhileQuittingIsKept) {
  DefineNotes();
  auto backend = OpenInPump();
  const std::string name = UniqueName("u");
  ASSERT_FALSE(SignUp(*backend, name, "pw"));
  backend->Save(Note(name, 9), nullptr);
  backend.reset();
  EXPECT_EQ(FoundBy(name), 1u);
}

}  // namespace
}  // namespace pa::cloud::testing
