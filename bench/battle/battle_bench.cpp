// What a Battle game costs and how quickly it travels:
// - BM_BattleFrame: one frame of the game's logic in the scene "game" with four players who all
//   attack (the local one by the auto button, three remote copies playing their attack motions
//   back to back), hit areas on every blow, damage numbers and messages; headless, no drawing.
// - BM_MoveReachesAnotherClient: from one client's move to the end of another client's first
//   frame that has it, both at 30 frames a second, over an in-process room server on
//   loopback (wall clock, per move).

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "battle/fake_room.h"
#include "content/art/register_art.h"
#include "content/battle/register_battle.h"
#include "engine/runtime.h"
#include "game/app/app_manager.h"
#include "game/battle/game_manager.h"
#include "game/battle/objects/collision.h"
#include "game/battle/objects/player_object.h"
#include "game/items/item_master.h"
#include "game/records/player_data.h"
#include "game/records/version_data.h"
#include "platform/access/network_view_access.h"
#include "platform/engine.h"
#include "room/battle_room_client.h"
#include "services/room/embedded_server.h"
#include "services/room/room_client.h"
#include "support/fake_cloud.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps a remote copy attacking as its owner would: a new attack as soon as one has played.
class Brawler : public pa::Component {
 public:
  int motion = 1000;
  void Update() override {
    auto* animator = GetComponent<pa::Animator>();
    if (animator->GetInteger("state") == motion &&
        animator->GetCurrentAnimatorStateInfo(0).normalizedTime < 1)
      return;
    animator->SetInteger("state", motion);
    animator->SetInteger(PlayerObject::ATTACK_COUNT,
                         animator->GetInteger(PlayerObject::ATTACK_COUNT) + 1);
  }
};

void BM_BattleFrame(benchmark::State& state) {
  spdlog::set_level(spdlog::level::warn);
  FakeCloud cloud;
  FakeRoom room;
  pa::Runtime runtime;
  pa::InstallServices({.cloud = &cloud, .room = &room});
  runtime.AddPump([&cloud] { cloud.Pump(); });
  pa::art::RegisterArtOnDemand({{}, {"sword_1_wood", "bow_1_wood", "axe_3_blood"}, {1, 3, 5}, {}});
  pa::content::battle::RegisterBattleContent();

  pa::GameObject* holder = pa::GameObject::Create("AppManager");
  auto* app = holder->AddComponent<AppManager>();
  auto* catalogue = holder->AddComponent<ItemMaster>();
  auto row = [](int id, int motion, const char* right, const char* left, int equip) {
    ItemMasterData r;
    r.itemID = id;
    r.str = 10;
    r.vit = 2;
    r.maxExp = 500;
    r.motionID = motion;
    r.weaponPath = right;
    r.weaponPathLeft = left;
    r.equipNo = equip;
    return r;
  };
  catalogue->itemMasterList = {row(0, 1000, "", "", 0), row(1, 1000, "sword_1_wood", "", 1),
                               row(30, 1002, "", "bow_1_wood", 5),
                               row(12, 1100, "axe_3_blood", "", 3)};
  app->ItemMaster = catalogue;
  app->PlayerData = std::make_shared<PlayerData>();
  app->PlayerData->playerName = "Bench";
  app->PlayerData->itemList[0].master = catalogue->GetMasterByItemID(1);
  app->VersionData = std::make_shared<VersionData>();
  app->VersionData->exp = 100;

  pa::Scenes::LoadAsync("game");
  runtime.Step();
  runtime.Step();
  room.ReachLobby();
  runtime.Step();
  room.EnterRoom({FakeRoom::Player(1, "Bench", true), FakeRoom::Player(2, "A"),
                  FakeRoom::Player(3, "B"), FakeRoom::Player(4, "C")});
  runtime.Step();
  GameManager* game = GameManager::Instance();
  PlayerObject* local = game ? game->Player.get() : nullptr;
  if (!local) {
    state.SkipWithError("no local character");
    return;
  }
  local->Status()->HP = 1'000'000'000;  // it must stand the whole run
  local->SetAuto();
  const pa::Vector3 at = local->transform()->position();
  const int motions[] = {1000, 1002, 1100};
  const int items[] = {1, 30, 12};
  for (int i = 0; i < 3; ++i) {
    pa::GameObject* copy =
        pa::Object::Instantiate(pa::Resources::LoadTemplate(GameManager::PLAYER_MOULD),
                                at + pa::Vector3{0.3f * (i - 1), 0.2f, 0});
    auto* view = copy->GetComponent<pa::NetworkView>();
    pa::NetworkViewAccess::SetIdentity(*view, 200 + i, 2 + i, 2 + i);
    pa::NetworkViewAccess::Dispatch(*view, "SetupRPC",
                                    {std::string("P") + std::to_string(i), std::int32_t{5 + i},
                                     std::int32_t{20}, std::int32_t{3}, std::int32_t{items[i]}},
                                    {2 + i});
    copy->AddComponent<Brawler>()->motion = motions[i];
  }
  runtime.StepSeconds(2);  // every sprite painted, every motion started once
  for (auto _ : state) {
    runtime.Step();
    if (room.calls.size() > 10000) room.calls.clear();
  }
  state.counters["hitAreas"] =
      static_cast<double>(pa::Object::FindObjectsOfType<Collision>().size());
  state.counters["hpTaken"] = 1'000'000'000.0 - local->Status()->HP;
  runtime.Clear();
  pa::InstallServices({});
}
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMicrosecond)->MinTime(3);

void BM_MoveReachesAnotherClient(benchmark::State& state) {
  spdlog::set_level(spdlog::level::warn);
  pa::room::ServerSettings settings;
  settings.port = 0;
  std::string error;
  auto server = pa::room::EmbeddedRoomServer::Start(settings, &error);
  if (!server) {
    state.SkipWithError(error.c_str());
    return;
  }
  struct Watcher : pa::RoomObjectListener {
    void OnNetInstantiate(const pa::NetObject&) override {}
    void OnNetDestroy(int) override {}
    void OnNetRpc(int, const std::string&, int, const pa::RoomValues&) override {}
    void OnNetSync(int, int, const pa::SyncState& s) override { x = s.position.x; }
    float x = 0;
  } watcher;
  std::unique_ptr<pa::room::EnetRoomClient> clients[2];
  for (auto& c : clients) {
    c = pa::room::JoinBattleRoom(server->Port(), "p");
    if (!c) {
      state.SkipWithError("could not join");
      return;
    }
  }
  clients[1]->SetObjectListener(&watcher);
  const int view = clients[0]->Instantiate(GameManager::PLAYER_MOULD, {}, {}, 0, false);
  // Both clients run at 30 frames a second, as the game does, each on a frame grid of its
  // own: the move is made in one of the mover's frames and sent by its service step; the time
  // runs to the end of the watcher's first frame that has it, never through a sleep after it.
  // The watcher's grid is drawn anew for every move, anywhere within a frame of the mover's,
  // as two phones' frames fall.
  const auto frame = std::chrono::microseconds(33333);
  std::mt19937 random(5);
  std::uniform_int_distribution<long> phaseUs(0, frame.count() - 1);
  auto moverFrame = Clock::now() + frame;
  float x = 0;
  double worst = 0;
  for (auto _ : state) {
    auto watcherFrame = moverFrame + std::chrono::microseconds(phaseUs(random));
    std::this_thread::sleep_until(moverFrame);
    const auto t0 = Clock::now();
    x += 1;
    pa::SyncState s;
    s.position = {x, 0, 0};
    clients[0]->Sync(view, s);
    clients[0]->Pump();
    moverFrame += frame;
    double took = -1;
    while (took < 0 && Clock::now() - t0 < std::chrono::seconds(2)) {
      if (moverFrame < watcherFrame) {
        std::this_thread::sleep_until(moverFrame);
        clients[0]->Pump();
        moverFrame += frame;
        continue;
      }
      std::this_thread::sleep_until(watcherFrame);
      clients[1]->Pump();
      watcherFrame += frame;
      if (watcher.x == x) took = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    if (took < 0) {
      state.SkipWithError("a move did not arrive within 2 seconds");
      break;
    }
    worst = std::max(worst, took);
    state.SetIterationTime(took);
  }
  state.counters["worst_ms"] = worst * 1000;
  clients[1]->SetObjectListener(nullptr);
}
BENCHMARK(BM_MoveReachesAnotherClient)
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
