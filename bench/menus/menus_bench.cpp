// menus-bench: the item menu's and the ranking board's budgets, measured in one run.
//
//   menus-bench --db FILE [--rounds R]
//     FILE: an embedded database (cloud.sqlite3) holding the players to rank, e.g. the million
//     that `cloud-bench --db FILE` leaves behind. It is opened as the game opens it.
//
// The item menu: main-thread time of opening it (Open and the frame that follows) and of each
// slot selection (the slot's click, then its frame). The ranking: from the tap on its tab until
// its lines show the answer, with frames run back to back (the query's own time and the frame
// that delivers it); at 30 frames a second the answer can wait up to one frame more.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/art/register_art.h"
#include "content/data/item_tables.h"
#include "content/menus/build_menus.h"
#include "content/scenes/load_overlay.h"
#include "content/ui/ui_kit.h"
#include "engine/runtime.h"
#include "game/app/app_manager.h"
#include "game/app/setting_manager.h"
#include "game/menus/item_menu.h"
#include "game/menus/main_menu.h"
#include "game/menus/rank_menu.h"
#include "game/records/player_data.h"
#include "platform/services.h"
#include "services/cloud/sqlite_backend.h"
#include "support/memory_prefs.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Stats {
  double p50 = 0, p99 = 0, max = 0;
};
Stats Summarise(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms[static_cast<std::size_t>(q * (ms.size() - 1))]; };
  return {at(0.5), at(0.99), ms.back()};
}
void Print(const char* what, const Stats& s, double budgetMs) {
  std::printf("%-34s p50 %7.3f ms  p99 %7.3f ms  max %7.3f ms  (p99 / budget %.2f)\n", what, s.p50,
              s.p99, s.max, s.p99 / budgetMs);
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "menus-bench: %s\n", why.c_str());
  std::exit(1);
}

void BuildMenus() {
  pa::GameObject* canvas = pa::content::ui::MakeStretched("Canvas", nullptr);
  canvas->AddComponent<pa::Canvas>();
  auto* setting = pa::GameObject::Create("SettingManager")->AddComponent<SettingManager>();
  pa::content::menus::BuildMenus(*canvas, *setting);
}

// The first scene: the manager with its overlay and a signed-in player holding seven real
// items, and the menus as "setting" has them.
void BuildFirstScene() {
  pa::GameObject* managerObject = pa::GameObject::Create("AppManager");
  auto* app = managerObject->AddComponent<AppManager>();
  if (!pa::content::AddItemTables(*managerObject, *app)) Die("the item tables were refused");
  pa::content::AddLoadOverlay(*managerObject, *app);
  app->PlayerData = std::make_shared<PlayerData>();
  app->PlayerData->playerName = "ベンチ";
  const int ids[] = {1, 2, 3, 10, 20, 30, 40};
  for (int i = 0; i < PlayerData::ITEM_SLOTS; ++i)
    app->PlayerData->itemList[static_cast<std::size_t>(i)].LoadStored(ids[i], 350, i % 3, 0, 0);
  app->bGetPlayerData = true;
  BuildMenus();
}

// Menu i of the main menu (menus start hidden, so a search by path would not see them).
template <class T>
T* Menu(int i) {
  pa::GameObject* mainObject = pa::GameObject::Find("Canvas/MainMenu");
  auto* main = mainObject ? mainObject->GetComponent<MainMenu>() : nullptr;
  T* menu = main ? main->menus.at(static_cast<std::size_t>(i))->GetComponent<T>() : nullptr;
  if (!menu) Die("no such menu " + std::to_string(i));
  return menu;
}

}  // namespace

int main(int argc, char** argv) {
  std::string db;
  int rounds = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--db")
      db = argv[i + 1];
    else if (flag == "--rounds")
      rounds = std::max(5, std::atoi(argv[i + 1]));
    else
      Die("unknown option " + flag);
  }
  if (db.empty()) Die("usage: menus-bench --db FILE [--rounds R]");
  std::string error;
  auto cloud = pa::SqliteCloudBackend::Open(db, error);
  if (!cloud) Die(error);
  pa::testing::MemoryPrefs prefs;
  pa::InstallServices({.prefs = &prefs, .cloud = cloud.get()});
  std::printf("menus-bench on %s, %d rounds; load average at start %s\n", db.c_str(), rounds,
              LoadAverage().c_str());

  // The backend reads the file through before its reads go their own way; the game's clock
  // must not run meanwhile, or the sign-in would count as long past.
  while (!cloud->ReadsWarm())
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  pa::Runtime runtime;
  runtime.AddPump([&] { cloud->Pump(); });
  // The art as the game registers it: each picture drawn the first time it is loaded.
  const auto& tables = pa::content::BuiltInItemTables();
  pa::art::RegisterArtOnDemand(pa::art::RequestFromItemRows(tables.tables.items, {}));
  pa::Scenes::Register("bench_first", [](pa::Scene) { BuildFirstScene(); });
  pa::Scenes::Register("setting", [](pa::Scene) { BuildMenus(); });
  if (!runtime.LoadFirstScene("bench_first")) Die("the menu scene did not load");
  // The menu scene coming in: the item icons are drawn here, one a frame.
  double slowestArrivalFrame = 0;
  for (int i = 0; i < 60; ++i) {
    const auto t0 = Clock::now();
    runtime.Step();
    slowestArrivalFrame = std::max(slowestArrivalFrame, Ms(Clock::now() - t0));
  }

  auto* item = Menu<ItemMenu>(1);
  std::vector<double> open, select;
  double firstOpen = 0;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = Clock::now();
    item->Open();
    runtime.Step();
    // The first opening of a run apart: it would draw any icon not drawn yet.
    (r == 0 ? firstOpen : open.emplace_back()) = Ms(Clock::now() - t0);
    for (int slot = 1; slot < PlayerData::ITEM_SLOTS; ++slot) {
      t0 = Clock::now();
      item->SetUp(slot);
      runtime.Step();
      select.push_back(Ms(Clock::now() - t0));
    }
    if (item->itemName->text().empty()) Die("the item menu shows no item");
    item->Close();
    runtime.StepFrames(12);
  }
  std::printf("menu scene coming in: slowest of its first 60 frames %.3f ms\n",
              slowestArrivalFrame);
  std::printf("item menu: first open of the run: %.3f ms\n", firstOpen);
  Print("item menu: open + its frame", Summarise(open), 2);
  Print("item menu: a slot + its frame", Summarise(select), 2);

  // A fresh menu scene each round, as after every game: its board asks on its first opening.
  std::vector<double> rank;
  int frames = 0;
  for (int r = 0; r < rounds / 4; ++r) {
    pa::Scenes::LoadAsync("setting");
    runtime.StepFrames(3);
    auto* board = Menu<RankMenu>(2);
    pa::Text* first = board->textList.front().get();
    const auto t0 = Clock::now();
    board->Open();
    int stepped = 0;
    while (first->text().empty()) {
      runtime.Step();
      if (++stepped > 10000) Die("the ranking never answered");
    }
    rank.push_back(Ms(Clock::now() - t0));
    frames = std::max(frames, stepped);
  }
  Print("ranking: tap to lines, frames back to back", Summarise(rank), 50);
  std::printf(
      "  at most %d frame(s) from the tap to the lines; at 30 frames a second add up to "
      "%.1f ms of waiting for the next frame\n",
      frames, 1000.0 / 30);
  std::printf("load average at end %s\n", LoadAverage().c_str());
  runtime.Clear();
  pa::InstallServices({});
}
