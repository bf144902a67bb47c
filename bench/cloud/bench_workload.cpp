/*
 * Drives one signed-in account through a fixed sequence of writes, reads and log-ins on a cloud
 * backend and reduces each operation's times to two percentiles. A backend answers through
 * callbacks, so each request sets a local flag from its callback while the caller pumps until that
 * flag is up. RunWorkload first makes the account and its player record, which the later saves
 * change and the final log-ins sign in to. Timing wraps the whole request, from the call to the
 * pumped answer. A failed or overdue request ends the program, so the figures come from answered
 * requests alone.
 */
#include "bench_workload.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "services/cloud/crypto.h"

namespace pa::bench {
namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

void PumpUntil(CloudBackend& backend, const bool& done, const char* what) {
  auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!done) {
    backend.Pump();
    if (Clock::now() > deadline) Die(std::string(what) + ": no answer in 60 s");
  }
}

// Needs a signed-in backend, since the access control and user name come from currentUser(). The
// seven items hang on the player as item0 to item6, the keys RunWorkload later uses to change
// them.
CloudObjectPtr NewPlayer(CloudBackend& b) {
  auto acl = CloudAcl::PublicReadOwnerWrite(b.currentUser()->objectId);
  auto player = CloudObject::Create("player");
  player->SetAcl(acl);
  player->Set("userName", b.currentUser()->userName);
  player->Set("playerName", "bench");
  player->Set("level", 1);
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

// Draws indexes with repeats allowed. Both bounds are inclusive, hence players - 1: 1000 players
// give 0 to 999, and 0 players still give a valid range of just 0.
std::vector<long> Pick(std::mt19937& rng, long players, int count) {
  std::uniform_int_distribution<long> pick(0, std::max(0L, players - 1));
  std::vector<long> out(count);
  for (auto& p : out)
    p = pick(rng);
  return out;
}

}  // namespace

Stats Summarise(std::vector<double> us) {
  Stats s;
  if (us.empty()) return s;
  std::sort(us.begin(), us.end());
  // Indexes into the sorted times without interpolating: 200 samples take entries 100 and 198,
  // while 20 samples take 10 and 19, so p99 is then the slowest one. An empty input keeps both
  // figures at 0.
  s.p50 = us[us.size() / 2];
  s.p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  return s;
}

std::vector<double> Time(int rounds, const std::function<void()>& op) {
  std::vector<double> out;
  out.reserve(rounds);
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    op();
    out.push_back(Micros(Clock::now() - t0));
  }
  return out;
}

void Die(const std::string& message) {
  std::fprintf(stderr, "cloud-bench: %s\n", message.c_str());
  std::exit(1);
}

void Call(CloudBackend& backend, const char* what,
          const std::function<void(CloudBackend::DoneCallback)>& start) {
  bool done = false;
  CloudError error;
  // The callback writes to locals by reference, which holds because this function does not return
  // before the answer: a time-out exits the program. `done` is set last, after the error is
  // stored.
  start([&](const CloudError& e) {
    error = e;
    done = true;
  });
  PumpUntil(backend, done, what);
  if (error) Die(std::string(what) + ": " + error.message);
}

std::vector<CloudObjectPtr> Find(CloudBackend& backend, const CloudQuery& query) {
  bool done = false;
  CloudError error;
  std::vector<CloudObjectPtr> found;
  backend.Find(query, [&](const CloudError& e, std::vector<CloudObjectPtr> objects) {
    error = e;
    found = std::move(objects);
    done = true;
  });
  PumpUntil(backend, done, "find");
  if (error) Die("find: " + error.message);
  return found;
}

std::string BenchUserName(long i) {
  return "bench" + std::to_string(i);
}

std::vector<Stats> RunWorkload(const Target& target, long players, int rounds) {
  std::vector<Stats> out;
  std::mt19937 rng(11);
  int reads = rounds * 5;
  auto b = target.connect();
  // A random name lets the run sign up again on a store kept from an earlier run.
  std::string name = "cmp" + cloud::RandomObjectId();
  Call(*b, "sign-up", [&](auto d) { b->SignUp(name, "pw-bench", d); });
  auto player = NewPlayer(*b);
  Call(*b, "first save", [&](auto d) { b->Save(player, d); });

  // Writes: each timed call, then the target's untimed afterWrite.
  auto timeWrites = [&](const std::function<void()>& op) {
    std::vector<double> us;
    for (int i = 0; i < rounds; ++i) {
      // Times one call at a time so that afterWrite can run between samples without being counted.
      us.push_back(Time(1, op)[0]);
      target.afterWrite();
    }
    return Summarise(us);
  };
  out.push_back(timeWrites([&] {
    // An item: the one record a player may make many of (one Zonbi record per account).
    auto item = CloudObject::Create("item");
    item->SetAcl(CloudAcl::PublicReadOwnerWrite(b->currentUser()->objectId));
    item->Set("item_id", 0);
    item->Set("exp", 0);
    item->Set("option0", 0);
    Call(*b, "create", [&](auto d) { b->Save(item, d); });
  }));

  auto names = Pick(rng, players, reads);
  for (int pass = 0; pass < 2; ++pass) {
    std::size_t k = 0;
    out.push_back(Summarise(Time(reads, [&] {
      auto found =
          Find(*b, CloudQuery("player").WhereEqualTo("userName", BenchUserName(names[k++])));
      if (found.size() != 1) Die("find by user name: not one player");
    })));
  }

  // Ids are looked up before the clock starts, so the figure covers the fetch alone.
  auto ids = target.playerIds(Pick(rng, players, reads));
  std::size_t k = 0;
  out.push_back(Summarise(Time(reads, [&] {
    auto o = CloudObject::WithoutData("player", ids[k++]);
    Call(*b, "get by id", [&](auto d) { b->Fetch(o, d); });
  })));

  out.push_back(Summarise(Time(reads, [&] {
    if (Find(*b, CloudQuery("player").OrderByDescending("level").Limit(10)).size() != 10) {
      Die("top 10: fewer players");
    }
  })));

  int n = 0;
  out.push_back(timeWrites([&] {
    ++n;
    // `n` runs on through both save operations, so each save carries a new level and exp. The
    // level stays within 1 to 900: n = 899 gives 900, n = 900 gives 1.
    player->Set("level", 1 + n % 900);
    player->Set("exp", n);
    Call(*b, "save", [&](auto d) { b->Save(player, d); });
  }));
  out.push_back(timeWrites([&] {
    ++n;
    player->Set("level", 1 + n % 900);
    player->Set("exp", n);
    for (int i = 0; i < 7; ++i)
      player->GetObject("item" + std::to_string(i))->Set("exp", n + i);
    Call(*b, "save with items", [&](auto d) { b->Save(player, d); });
  }));
  out.push_back(timeWrites([&] {
    player->Increment("exp", 1);
    Call(*b, "increment", [&](auto d) { b->Save(player, d); });
  }));

  std::vector<double> logins;
  // A tenth of the rounds, but at least 3: 200 rounds make 20 log-ins, 10 rounds make 3. Each uses
  // a new backend, connected outside the timed part.
  for (int i = 0; i < std::max(3, rounds / 10); ++i) {
    auto other = target.connect();
    logins.push_back(Time(
        1, [&] { Call(*other, "log-in", [&](auto d) { other->LogIn(name, "pw-bench", d); }); })[0]);
  }
  out.push_back(Summarise(logins));
  return out;
}

}  // namespace pa::bench
