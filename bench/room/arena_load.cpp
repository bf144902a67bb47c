// arena-load: bot players against a running arena-room. Each bot joins a room of four, owns
// one networked object whose state it sends at --rate Hz, calls itself (a round trip through
// the server) and the other players a few times a second. The last line sums it up; the exit
// status is non-zero when a reliable message was lost or a bot could not join.
//
//   arena-load --server ADDR:PORT[,ADDR:PORT...] --clients N --seconds S [--rate HZ]
//              [--threads T] [--server-pid PID[,PID...]] [--directory redis://ADDR:PORT]
//              [--mode play|join|idle] [--interval S] [--warmup S] [--transport enet|ws]
//
// Several servers are a fleet's processes: bot i connects to server i modulo their count, and
// a process hands on the bots whose room lives elsewhere. --directory adds the fleet's players
// per process and their spread.

#include <spdlog/spdlog.h>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "process_sample.h"
#include "services/fleet/fleet_status.h"
#include "services/room/room_address.h"
#include "services/room/room_client.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Options {
  std::vector<pa::room::RoomAddress> servers;
  int clients = 8;
  double seconds = 10;
  double rate = 30;
  int threads = 0;
  std::vector<int> serverPids;
  std::string directory;
  std::string mode = "play";
  double interval = 10;
  double warmup = 2;
  double callsPerSecond = 2;  // to itself, timed, and as many to the others
  std::string roomPrefix = "load-";
  std::string transport = "enet";  // or "ws": --server then names the WebSocket port
};

// Round trips in 10 µs buckets up to 2 s.
class Histogram {
 public:
  void Add(double us) {
    const auto i = static_cast<std::size_t>(std::max(0.0, us) / 10);
    ++b_[std::min(i, b_.size() - 1)];
    ++n_;
    max_ = std::max(max_, us);
  }
  void Merge(const Histogram& o) {
    for (std::size_t i = 0; i < b_.size(); ++i)
      b_[i] += o.b_[i];
    n_ += o.n_;
    max_ = std::max(max_, o.max_);
  }
  double Percentile(double p) const {
    if (n_ == 0) return 0;
    const auto want = static_cast<std::uint64_t>(p * static_cast<double>(n_));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < b_.size(); ++i) {
      seen += b_[i];
      if (seen > want) return static_cast<double>(i + 1) * 10;
    }
    return max_;
  }
  double Max() const { return max_; }
  std::uint64_t Count() const { return n_; }
  void Reset() { *this = Histogram(); }

 private:
  std::array<std::uint64_t, 200000> b_{};
  std::uint64_t n_ = 0;
  double max_ = 0;
};

struct Counters {
  std::mutex lock;
  Histogram rtt;          // the whole run
  Histogram intervalRtt;  // since the last interval line
  Histogram passGap;      // between a thread's passes over its bots while playing
  Histogram join;         // from asking to join to being in the room
  std::uint64_t sent = 0, received = 0, joins = 0;
};

std::unique_ptr<pa::room::ClientLink> LinkFor(const Options& o, int index) {
  const auto& server = o.servers[static_cast<std::size_t>(index) % o.servers.size()];
  const pa::room::ClientSettings settings{server.host, server.port, 10000};
  return o.transport == "ws" ? pa::room::MakeWsClientLink(settings)
                             : pa::room::MakeEnetClientLink(settings);
}

struct Bot : pa::RoomCallbacks, pa::RoomObjectListener {
  Bot(const Options& o, int index, Counters& c)
      : client(LinkFor(o, index)), index(index), counters(c) {
    client.SetPlayerName("bot-" + std::to_string(index));
    client.SetSendRate(static_cast<int>(o.rate * 4));
    client.AddCallbackTarget(this);
    client.SetObjectListener(this);
    room = o.roomPrefix + std::to_string(index / 4);
    expected = std::min(4, o.clients - (index / 4) * 4);
  }

  void OnJoinedLobby() override { inLobby = true; }
  void OnJoinedRoom() override {
    ++joins;
    std::lock_guard g(counters.lock);
    ++counters.joins;
    counters.join.Add(std::chrono::duration<double, std::micro>(Clock::now() - joinAsked).count());
  }
  void OnJoinRoomFailed(pa::JoinFailure, const std::string& why) override {
    failed = true;
    spdlog::error("load: bot {} could not join {}: {}", index, room, why);
  }
  void OnDisconnected(pa::DisconnectCause cause) override {
    if (!stopping) {
      failed = true;
      spdlog::error("load: bot {} disconnected ({})", index, static_cast<int>(cause));
    }
  }
  void OnNetInstantiate(const pa::NetObject&) override { ++received; }
  void OnNetDestroy(int) override {}
  void OnNetRpc(int, const std::string& method, int sender, const pa::RoomValues& args) override {
    ++received;
    if (method == "PingRPC" && sender == actor && !args.empty()) {
      const auto seq = std::get<std::int32_t>(args[0]);
      auto it = pending.find(seq);
      if (it == pending.end()) return;
      const double us =
          std::chrono::duration<double, std::micro>(Clock::now() - it->second).count();
      pending.erase(it);
      std::lock_guard g(counters.lock);
      counters.rtt.Add(us);
      counters.intervalRtt.Add(us);
    } else if (method == "LoadRPC") {
      ++callsReceived;
    }
  }
  void OnNetSync(int, int, const pa::SyncState&) override {
    ++received;
    ++statesReceived;
  }

  pa::room::LinkRoomClient client;
  int index;
  Counters& counters;
  std::string room;
  int expected = 4;
  bool inLobby = false, failed = false, stopping = false;
  int joins = 0;
  int actor = 0;
  int view = 0;
  int roomSize = 0;
  Clock::time_point nextCall;
  std::int32_t pingSeq = 0;
  std::int64_t callsSent = 0, callsReceived = 0;
  std::unordered_map<std::int32_t, Clock::time_point> pending;
  std::uint64_t sent = 0, received = 0;
  std::uint64_t statesSent = 0, statesReceived = 0;  // since play began
  Clock::time_point joinAsked;
  pa::SyncState state;
};

enum class Phase { Connect, Play, Drain, Done };

struct Shared {
  std::atomic<Phase> phase{Phase::Connect};
  std::atomic<int> ready{0};
};

// One thread pumps each of its bots once a pass, a few hundred microseconds apart. A pump
// reads the bot's socket without waiting: on loopback, a thread asleep on a socket (or an
// epoll watching it) makes the server's send pay for waking it, which a real network card
// would do instead.
void BotThread(const Options& o, std::vector<Bot*> bots, Shared& shared, Counters& counters) {
  std::size_t connected = 0;
  auto nextConnect = Clock::now();
  // Spread the connects: a few thousand at once only measures the kernel's queues.
  const auto connectGap = std::chrono::microseconds(
      static_cast<long long>(1e6 / std::max(1.0, 2000.0 / std::max(1, o.threads))));
  const auto syncGap = std::chrono::microseconds(static_cast<long long>(1e6 / o.rate));
  const auto callGap = std::chrono::microseconds(static_cast<long long>(1e6 / o.callsPerSecond));
  std::vector<bool> counted(bots.size(), false);
  std::vector<Clock::time_point> nextSync(bots.size());
  // A starved generator shows up here rather than as the server's round trip.
  auto passGap = std::make_unique<Histogram>();
  Clock::time_point lastPass;
  while (shared.phase.load() != Phase::Done) {
    const auto passStart = Clock::now();
    if (shared.phase.load() == Phase::Play && lastPass != Clock::time_point{})
      passGap->Add(std::chrono::duration<double, std::micro>(passStart - lastPass).count());
    lastPass = passStart;
    std::this_thread::sleep_for(100us);
    const auto now = Clock::now();
    while (connected < bots.size() && now >= nextConnect) {
      Bot& b = *bots[connected];
      b.client.ConnectUsingSettings("0.0.1-load");
      nextSync[connected] = now + std::chrono::microseconds(connected * 7919 % 33333);
      ++connected;
      nextConnect += connectGap;
    }
    const auto phase = shared.phase.load();
    for (std::size_t i = 0; i < connected; ++i) {
      Bot& b = *bots[i];
      const bool play = phase == Phase::Play && o.mode == "play" && b.view != 0;
      b.client.Pump();
      if (b.failed) continue;
      if (b.inLobby && !b.client.inRoom() && o.mode != "idle") {
        b.inLobby = false;
        b.joinAsked = Clock::now();
        b.client.JoinOrCreateRoom(b.room, pa::RoomOptions{4, true});
      }
      if (o.mode == "join") {
        // Churn: leave as soon as the room is joined, join again from the lobby.
        if (b.client.inRoom() && phase == Phase::Play) b.client.LeaveRoom();
        continue;
      }
      if (o.mode == "idle") {
        if (!counted[i] && b.client.isConnected()) {
          counted[i] = true;
          shared.ready.fetch_add(1);
        }
        continue;
      }
      if (!b.client.inRoom()) continue;
      if (b.view == 0) {
        b.actor = b.client.localPlayer()->actorNumber;
        b.view = b.client.Instantiate("Player/Moulds/Player", {}, {}, 0, false);
      }
      if (!counted[i] && b.client.playerCount() == b.expected) {
        counted[i] = true;
        b.roomSize = b.expected;
        shared.ready.fetch_add(1);
      }
      if (!play) continue;
      bool queued = false;
      if (now >= nextSync[i]) {
        // Whole periods missed are skipped, keeping each bot's own phase: bots that start
        // or stall together would otherwise send together from then on, in bursts no
        // crowd of players makes.
        nextSync[i] += syncGap * ((now - nextSync[i]) / syncGap + 1);
        b.state.position.x = static_cast<float>(i % 17);
        b.state.position.y += 0.01f;
        b.state.parameters = {{"state", 1}};
        b.client.Sync(b.view, b.state);
        ++b.statesSent;
        queued = true;
      }
      // The first call waits for the bot's own slot in the call period, like every later one.
      if (b.nextCall == Clock::time_point{})
        b.nextCall = now + callGap * static_cast<long long>(i % 1000) / 1000;
      if (now >= b.nextCall) {
        b.nextCall += callGap * ((now - b.nextCall) / callGap + 1);
        const auto seq = ++b.pingSeq;
        // Stamped now, not at the top of the pass: walking this thread's other bots is the
        // generator's time, not the server's.
        b.pending.emplace(seq, Clock::now());
        b.client.RpcTo(b.view, "PingRPC", b.actor, {seq});
        b.client.Rpc(b.view, "LoadRPC", pa::RpcTarget::Others, {seq});
        ++b.callsSent;
        b.sent += 2;
        queued = true;
      }
      if (queued) b.client.Pump();  // sends what was just queued
    }
  }
  {
    std::lock_guard g(counters.lock);
    counters.passGap.Merge(*passGap);
  }
  for (auto* b : bots) {
    b->stopping = true;
    b->client.Disconnect();
  }
  const auto until = Clock::now() + 1s;
  while (Clock::now() < until) {
    for (auto* b : bots)
      b->client.Pump();
    std::this_thread::sleep_for(1ms);
  }
}

using pa::bench::ProcessSample;

ProcessSample Sample(int pid) {
  return pa::bench::SampleProcess(pid);
}

// Datagrams the kernel dropped on the server's sockets (full receive buffers), when the
// server runs on this machine. Each dropped reliable one waits for a retransmission.
std::uint64_t ServerSocketDrops(std::uint16_t port) {
  std::ifstream udp("/proc/net/udp");
  std::string line;
  std::getline(udp, line);
  std::uint64_t drops = 0;
  while (std::getline(udp, line)) {
    std::istringstream fields(line);
    std::string slot, local, field, last;
    fields >> slot >> local;
    const auto colon = local.find(':');
    if (colon == std::string::npos) continue;
    if (std::stoul(local.substr(colon + 1), nullptr, 16) != port) continue;
    while (fields >> field)
      last = field;
    drops += std::strtoull(last.c_str(), nullptr, 10);
  }
  return drops;
}

// Servers to reach: their ports must be real ones, not 0.
bool ParseServers(const std::string& text, Options& o, std::string& error) {
  std::vector<pa::room::RoomAddress> list;
  if (!pa::room::ParseRoomAddressList(text, list, error)) return false;
  for (const auto& address : list) {
    if (address.port == 0) {
      error = "the port of \"" + address.host + ":0\" must be 1 to 65535";
      return false;
    }
  }
  o.servers = std::move(list);
  return true;
}

std::vector<int> ParsePids(const std::string& text) {
  std::vector<int> pids;
  std::istringstream in(text);
  std::string one;
  while (std::getline(in, one, ','))
    if (std::atoi(one.c_str()) > 0) pids.push_back(std::atoi(one.c_str()));
  return pids;
}

// Every server's sample, and their sum last.
std::vector<ProcessSample> SampleAll(const std::vector<int>& pids) {
  std::vector<ProcessSample> out;
  ProcessSample sum;
  for (const int pid : pids) {
    out.push_back(Sample(pid));
    sum.cpuSeconds += out.back().cpuSeconds;
    sum.rssKb += out.back().rssKb;
  }
  out.push_back(sum);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    auto need = [&]() {
      if (!v) {
        std::fprintf(stderr, "arena-load: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      ++i;
      return v;
    };
    if (a == "--server") {
      std::string error;
      if (!ParseServers(need(), o, error)) {
        std::fprintf(stderr, "arena-load: --server: %s\n", error.c_str());
        return 2;
      }
    } else if (a == "--clients") {
      o.clients = std::max(1, std::atoi(need()));
    } else if (a == "--seconds") {
      o.seconds = std::max(0.1, std::atof(need()));
    } else if (a == "--rate") {
      o.rate = std::clamp(std::atof(need()), 1.0, 1000.0);
    } else if (a == "--threads") {
      o.threads = std::max(1, std::atoi(need()));
    } else if (a == "--server-pid") {
      o.serverPids = ParsePids(need());
    } else if (a == "--directory") {
      o.directory = need();
    } else if (a == "--mode") {
      o.mode = need();
    } else if (a == "--warmup") {
      o.warmup = std::max(0.0, std::atof(need()));
    } else if (a == "--interval") {
      o.interval = std::max(1.0, std::atof(need()));
    } else if (a == "--room-prefix") {
      o.roomPrefix = need();
    } else if (a == "--transport") {
      o.transport = need();
    } else if (a == "--calls") {
      o.callsPerSecond = std::clamp(std::atof(need()), 0.1, 100.0);
    } else {
      std::fprintf(stderr,
                   "usage: arena-load --server ADDR:PORT[,ADDR:PORT...] --clients N --seconds S\n"
                   "                  [--rate HZ] [--threads T] [--server-pid PID[,PID...]]\n"
                   "                  [--directory redis://ADDR:PORT] [--mode play|join|idle]\n"
                   "                  [--interval S] [--warmup S] [--calls PER_SECOND]\n"
                   "                  [--room-prefix NAME] [--transport enet|ws]\n");
      return 2;
    }
  }
  if (o.servers.empty()) {
    std::fprintf(stderr, "arena-load: --server is required\n");
    return 2;
  }
  pa::room::RoomAddress directory;
  if (!o.directory.empty()) {
    std::string error;
    if (!pa::room::ParseRedisUrl(o.directory, directory, error)) {
      std::fprintf(stderr, "arena-load: --directory: %s\n", error.c_str());
      return 2;
    }
  }
  if (o.transport != "enet" && o.transport != "ws") {
    std::fprintf(stderr, "arena-load: --transport is enet or ws\n");
    return 2;
  }
  if (o.mode != "play" && o.mode != "join" && o.mode != "idle") {
    std::fprintf(stderr, "arena-load: --mode is play, join or idle\n");
    return 2;
  }
  spdlog::set_level(spdlog::level::warn);
  if (o.threads == 0)
    o.threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 2, 1,
                           std::max(1, o.clients / 50));

  std::vector<Counters> counters(static_cast<std::size_t>(o.threads));
  std::vector<std::unique_ptr<Bot>> bots;
  for (int i = 0; i < o.clients; ++i)
    bots.push_back(std::make_unique<Bot>(o, i, counters[static_cast<std::size_t>(i % o.threads)]));
  Shared shared;
  const auto before = SampleAll(o.serverPids).back();
  auto allDrops = [&o] {
    std::uint64_t drops = 0;
    for (const auto& s : o.servers)
      drops += ServerSocketDrops(s.port);
    return drops;
  };
  const auto dropsBefore = allDrops();
  std::vector<std::thread> threads;
  for (int t = 0; t < o.threads; ++t) {
    std::vector<Bot*> mine;
    for (int i = t; i < o.clients; i += o.threads)
      mine.push_back(bots[static_cast<std::size_t>(i)].get());
    threads.emplace_back(BotThread, std::cref(o), std::move(mine), std::ref(shared),
                         std::ref(counters[static_cast<std::size_t>(t)]));
  }

  auto anyFailed = [&] {
    return std::any_of(bots.begin(), bots.end(), [](const auto& b) { return b->failed; });
  };
  // Everybody in (a full room, or connected when idle) before the clock starts.
  const auto joinStart = Clock::now();
  bool allIn = false;
  while (Clock::now() - joinStart < 120s) {
    if (o.mode == "join" ? true : shared.ready.load() == o.clients) {
      allIn = true;
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  const double joinSeconds = std::chrono::duration<double>(Clock::now() - joinStart).count();
  if (!allIn) spdlog::error("load: only {} of {} bots got in", shared.ready.load(), o.clients);

  shared.phase = Phase::Play;
  const auto sendStart = Clock::now();
  // The first moments of play (every bot's first state and calls, ENet still learning each
  // round trip) are not what a server holds for hours: they count for losses only.
  std::this_thread::sleep_for(std::chrono::duration<double>(o.warmup));
  for (auto& c : counters) {
    std::lock_guard g(c.lock);
    c.rtt.Reset();
    c.intervalRtt.Reset();
  }
  const auto playStart = Clock::now();
  const auto atStart = SampleAll(o.serverPids);
  auto totalJoins = [&counters] {
    std::uint64_t joins = 0;
    for (auto& c : counters) {
      std::lock_guard g(c.lock);
      joins += c.joins;
    }
    return joins;
  };
  const std::uint64_t joinsAtStart = totalJoins();
  auto nextLine = playStart + std::chrono::duration<double>(o.interval);
  while (allIn && Clock::now() - playStart < std::chrono::duration<double>(o.seconds)) {
    std::this_thread::sleep_for(50ms);
    if (Clock::now() < nextLine) continue;
    nextLine += std::chrono::duration<double>(o.interval);
    Histogram h;
    for (auto& c : counters) {
      std::lock_guard g(c.lock);
      h.Merge(c.intervalRtt);
      c.intervalRtt.Reset();
    }
    const auto s = SampleAll(o.serverPids).back();
    std::printf("interval t %.0f s rtt p50 %.2f ms p99 %.2f ms max %.2f ms server rss %.0f kB\n",
                std::chrono::duration<double>(Clock::now() - playStart).count(),
                h.Percentile(0.5) / 1000, h.Percentile(0.99) / 1000, h.Max() / 1000, s.rssKb);
    std::fflush(stdout);
  }
  const double playSeconds = std::chrono::duration<double>(Clock::now() - playStart).count();
  const double sendSeconds = std::chrono::duration<double>(Clock::now() - sendStart).count();
  const auto atEnd = SampleAll(o.serverPids);
  // The directory's view while every bot still plays: how evenly the fleet took them.
  pa::fleet::FleetStatus fleet;
  std::string fleetError;
  const bool fleetRead =
      !o.directory.empty() &&
      pa::fleet::ReadFleetStatus(pa::fleet::RedisEndpoint{directory.host, directory.port}, 2s,
                                 fleet, fleetError);
  if (!o.directory.empty() && !fleetRead)
    spdlog::error("load: the directory could not be read: {}", fleetError);
  const std::uint64_t joinsAtEnd = totalJoins();
  // Stop sending, let what is under way arrive, then count.
  shared.phase = Phase::Drain;
  std::this_thread::sleep_for(2s);
  shared.phase = Phase::Done;
  for (auto& t : threads)
    t.join();

  auto rttOwned = std::make_unique<Histogram>();
  auto gapOwned = std::make_unique<Histogram>();
  Histogram& rtt = *rttOwned;
  Histogram& gap = *gapOwned;
  auto joinOwned = std::make_unique<Histogram>();
  Histogram& join = *joinOwned;
  for (auto& c : counters) {
    rtt.Merge(c.rtt);
    gap.Merge(c.passGap);
    join.Merge(c.join);
  }
  std::uint64_t sent = 0, received = 0, lost = 0;
  // Each state goes to the other players of the bot's room; two that reach the server within
  // one of its ticks go out as one, so a few percent short is the server's coalescing.
  double statesDue = 0, statesGot = 0;
  std::unordered_map<std::string, std::int64_t> callsIntoRoom, callsOutOfRoom;
  for (const auto& b : bots) {
    sent += b->sent;
    received += b->received;
    lost += b->pending.size();
    callsOutOfRoom[b->room] += b->callsSent * (b->roomSize - 1);
    callsIntoRoom[b->room] += b->callsReceived;
    statesDue += static_cast<double>(b->statesSent) * (b->roomSize - 1);
    statesGot += static_cast<double>(b->statesReceived);
  }
  for (const auto& [room, out] : callsOutOfRoom)
    if (out > callsIntoRoom[room]) lost += static_cast<std::uint64_t>(out - callsIntoRoom[room]);
  // Sync states count as sent at the client's send rate.
  if (o.mode == "play") sent += static_cast<std::uint64_t>(o.rate * sendSeconds * o.clients);
  const bool failed = anyFailed() || !allIn;

  const bool sampled = !o.serverPids.empty();
  const double serverCores =
      sampled ? (atEnd.back().cpuSeconds - atStart.back().cpuSeconds) / playSeconds : 0;
  if (sampled) {
    std::printf(
        "server cpu %.2f cores rss before %.0f kB after %.0f kB (%.0f B per client) socket drops "
        "%llu\n",
        serverCores, before.rssKb, atEnd.back().rssKb,
        (atEnd.back().rssKb - before.rssKb) * 1024 / o.clients,
        static_cast<unsigned long long>(allDrops() - dropsBefore));
    if (o.serverPids.size() > 1) {
      std::printf("server cpu by process");
      for (std::size_t i = 0; i < o.serverPids.size(); ++i)
        std::printf(" %d %.2f", o.serverPids[i],
                    (atEnd[i].cpuSeconds - atStart[i].cpuSeconds) / playSeconds);
      std::printf("\n");
    }
  }
  if (fleetRead) {
    long long most = 0, least = -1;
    std::printf("fleet players by process");
    for (const auto& p : fleet.processes) {
      std::printf(" %s %lld", p.address.c_str(), p.players);
      most = std::max(most, p.players);
      least = least < 0 ? p.players : std::min(least, p.players);
    }
    std::printf(" spread %.2f\n", least > 0 ? static_cast<double>(most) / least : 0.0);
  }
  std::printf("join p50 %.2f ms p99 %.2f ms max %.2f ms samples %llu\n",
              join.Percentile(0.5) / 1000, join.Percentile(0.99) / 1000, join.Max() / 1000,
              static_cast<unsigned long long>(join.Count()));
  if (o.mode == "join") {
    const double joinsPerSecond = static_cast<double>(joinsAtEnd - joinsAtStart) / playSeconds;
    std::printf("arena-load: clients %d mode join joins/s %.0f per server core %.0f %s\n",
                o.clients, joinsPerSecond, serverCores > 0 ? joinsPerSecond / serverCores : 0,
                failed ? "FAILED" : "ok");
    return failed ? 1 : 0;
  }
  std::printf(
      "arena-load: clients %d transport %s join %.1f s messages/s sent %.0f received %.0f rtt "
      "p50 %.2f ms p99 %.2f ms max %.2f ms samples %llu lost %llu states delivered %.1f %% bot "
      "pass gap p99 %.2f ms max %.2f ms%s\n",
      o.clients, o.transport.c_str(), joinSeconds, static_cast<double>(sent) / sendSeconds,
      static_cast<double>(received) / sendSeconds, rtt.Percentile(0.5) / 1000,
      rtt.Percentile(0.99) / 1000, rtt.Max() / 1000, static_cast<unsigned long long>(rtt.Count()),
      static_cast<unsigned long long>(lost), statesDue > 0 ? 100 * statesGot / statesDue : 100.0,
      gap.Percentile(0.99) / 1000, gap.Max() / 1000, failed ? " FAILED" : "");
  return (failed || lost > 0) ? 1 : 0;
}
