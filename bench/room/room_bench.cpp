// Times the room client's service step in a live room and the codec against MessagePack.

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>
#include <msgpack.hpp>

#include <chrono>
#include <memory>
#include <thread>

#include "battle_room_client.h"
#include "services/room/embedded_server.h"
#include "services/room/protocol.h"
#include "services/room/room_client.h"

namespace {

using namespace pa;
using namespace pa::room;
using Clock = std::chrono::steady_clock;

// Builds the sample state shared by the codec and the live room benchmarks. Only x varies, so
// callers tell states apart by it.
SyncState PlayerState(float x) {
  SyncState s;
  s.position = {x, 2, 0};
  s.scale = {-1, 1, 1};
  s.parameters = {{"state", 1000}};
  return s;
}

// The two messages a game sends most: a state batch of three players and a small call.
void BM_CodecOurs(benchmark::State& state) {
  const Message batch = SyncBatchMsg{
      {{1, 100001, PlayerState(1)}, {2, 200001, PlayerState(2)}, {3, 300001, PlayerState(3)}}};
  const Message call = RpcRelayMsg{2, 200001, "HPChangeRPC", {std::int32_t{57}}};
  // One buffer serves every pass: clear() keeps its capacity, so once it has grown, encoding need
  // not reallocate it.
  std::vector<std::uint8_t> out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto* m : {&batch, &call}) {
      out.clear();
      Encode(*m, out);
      bytes += out.size();
      auto decoded = Decode(out);
      benchmark::DoNotOptimize(decoded);
    }
  }
  // Both messages add to bytes in each iteration, so dividing by the iterations gives the size of
  // one call plus one batch.
  state.counters["bytes/pair"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CodecOurs);

// The same content through MessagePack, as arrays, for the comparison only.
void BM_CodecMessagePack(benchmark::State& state) {
  using Entry = std::tuple<int, int, float, float, float, float, float, float,
                           std::vector<std::pair<std::string, int>>>;
  auto entry = [](int actor, float x) {
    // Has to be kept in step with PlayerState by hand: entry(2, 2) gives actor 2, object 200001,
    // position (2, 2, 0), scale (-1, 1, 1) and state 1000, as in the other batch.
    return Entry{
        actor, actor * 100000 + 1, x, 2.f, 0.f, -1.f, 1.f, 1.f, {{std::string("state"), 1000}}};
  };
  const std::tuple<int, int, std::vector<Entry>> batch{
      1, 76, {entry(1, 1), entry(2, 2), entry(3, 3)}};
  const std::tuple<int, int, int, int, std::string, std::vector<int>> call{
      1, 74, 2, 200001, "HPChangeRPC", {57}};
  std::size_t bytes = 0;
  for (auto _ : state) {
    {
      // A new buffer for each message, so its allocation is part of the measured time.
      msgpack::sbuffer buffer;
      msgpack::pack(buffer, batch);
      bytes += buffer.size();
      auto handle = msgpack::unpack(buffer.data(), buffer.size());
      // Converting to an owning tuple makes this side build real strings and vectors too, not just
      // a view of the unpacked objects.
      auto back = handle.get().as<std::tuple<int, int, std::vector<Entry>>>();
      benchmark::DoNotOptimize(back);
    }
    {
      msgpack::sbuffer buffer;
      msgpack::pack(buffer, call);
      bytes += buffer.size();
      auto handle = msgpack::unpack(buffer.data(), buffer.size());
      auto back = handle.get().as<std::tuple<int, int, int, int, std::string, std::vector<int>>>();
      benchmark::DoNotOptimize(back);
    }
  }
  state.counters["bytes/pair"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CodecMessagePack);

struct Listener : RoomObjectListener {
  void OnNetInstantiate(const NetObject&) override { ++messages; }
  void OnNetDestroy(int) override {}
  void OnNetRpc(int, const std::string&, int, const RoomValues&) override { ++messages; }
  void OnNetSync(int, int, const SyncState&) override { ++messages; }
  std::uint64_t messages = 0;
};

// One frame of a player in a room with three others who each send their state at 30 Hz and a
// few calls: about 100 received messages a second. Only the measured client's Pump is timed.
void BM_ClientServiceStep(benchmark::State& state) {
  spdlog::set_level(spdlog::level::warn);
  ServerSettings settings;
  settings.port = 0;
  settings.maxPeersPerAddress = 65535;  // every bot is on this machine
  std::string error;
  // Declared before the clients, so it is destroyed after them on every return path.
  auto server = EmbeddedRoomServer::Start(settings, &error);
  if (!server) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<std::unique_ptr<EnetRoomClient>> clients;
  std::vector<int> views;
  Listener listener;
  // Client 0 is the measured one and 1 to 3 make the load; together they fill the room's four
  // places. views[i] belongs to clients[i].
  for (int i = 0; i < 4; ++i) {
    auto c = JoinBattleRoom(server->Port(), "p" + std::to_string(i));
    if (!c) {
      state.SkipWithError("could not join");
      return;
    }
    views.push_back(c->Instantiate("Player/Moulds/Player", {}, {}, 0, false));
    clients.push_back(std::move(c));
  }
  clients[0]->SetObjectListener(&listener);
  const auto frame = std::chrono::microseconds(16667);
  auto next = Clock::now();
  int frameNo = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    // Steps from the previous target, not from the current time, so a late frame shortens the next
    // sleep and the average stays at 60 frames a second.
    next += frame;
    std::this_thread::sleep_until(next);
    ++frameNo;
    for (int i = 1; i < 4; ++i) {
      clients[i]->Sync(views[i], PlayerState(static_cast<float>(frameNo)));
      // Each sender calls on every sixth frame, about 10 times a second, and never on the same
      // frame as another: client 1 on frame 7, client 2 on 8, client 3 on 9.
      if (frameNo % 6 == i) clients[i]->Rpc(views[i], "HPChangeRPC", RpcTarget::Others, {frameNo});
      clients[i]->Pump();
    }
    const auto t0 = Clock::now();
    clients[0]->Pump();
    const auto t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  // Wall time with the sleeps included, so the counter is a true message rate and not one per
  // second of Pump.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  state.counters["received/s"] = static_cast<double>(listener.messages) / seconds;
  // The listener is declared after the clients and so dies first; detaching it leaves client 0 no
  // dangling pointer.
  clients[0]->SetObjectListener(nullptr);
}
// The count is fixed because each iteration lasts a real frame: 300 take about 5 seconds. Left to
// itself, the library would add iterations until the tiny manual times reached its minimum.
BENCHMARK(BM_ClientServiceStep)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
