#pragma once

// A Zonbi game on the content's own scene, templates and tables: the signed-in player's
// records in memory, the room service in memory with this client as the master of a room of
// `players`, the game manager through the lobby and the room to the local character. The
// scene test and the frame benchmark play on it.

#include <memory>
#include <vector>

#include "battle/fake_room.h"
#include "content/art/register_art.h"
#include "content/battle/register_battle.h"
#include "content/data/item_tables.h"
#include "engine/runtime.h"
#include "game/app/app_manager.h"
#include "game/battle/game_manager.h"
#include "game/battle/rules/game_rule_manager.h"
#include "game/items/item_master.h"
#include "game/records/player_data.h"
#include "game/records/version_data.h"
#include "game/records/zonbi_data.h"
#include "platform/access/network_view_access.h"
#include "platform/engine.h"
#include "support/fake_cloud.h"

namespace pa::content::battle {

class ZonbiRun {
 public:
  explicit ZonbiRun(std::unique_ptr<Runtime> run, int players = 1) : runtime(std::move(run)) {
    InstallServices({.cloud = &cloud, .room = &room});
    runtime->AddPump([this] { cloud.Pump(); });
    art::RegisterArtOnDemand({{}, {}, {1}, {}});  // the starting look
    RegisterBattleContent();

    GameObject* holder = GameObject::Create("App");
    Object::DontDestroyOnLoad(holder);
    app = holder->AddComponent<AppManager>();
    catalogue = holder->AddComponent<ItemMaster>();
    catalogue->itemMasterList = BuiltInItemTables().tables.items;
    app->ItemMaster = catalogue;
    app->PlayerData = std::make_shared<PlayerData>();
    app->PlayerData->playerName = "Hero";
    app->PlayerData->cloudObject = CloudObject::Create("player");
    app->PlayerData->itemList[0].master = catalogue->GetMasterByItemID(1);
    app->VersionData = std::make_shared<VersionData>();
    app->VersionData->exp = 100;
    app->ZonbiData = std::make_shared<ZonbiData>();

    std::vector<RoomPlayer> list{FakeRoom::Player(1, "Hero", true)};
    for (int i = 2; i <= players; ++i)
      list.push_back(FakeRoom::Player(i, "Friend"));
    room.players = list;
    runtime->LoadFirstScene("zonbi");
    runtime->Step();
    room.ReachLobby();
    runtime->Step();
    room.EnterRoom(list);
    runtime->Step();
    game = GameManager::Instance();
    rules = GameRuleManager::Instance();
  }
  ~ZonbiRun() {
    runtime.reset();
    InstallServices({});
  }

  // A remote call on the rules, as if from the master.
  void Order(const char* method, RoomValues args) {
    NetworkViewAccess::Dispatch(*rules->networkView, method, args, {1});
  }

  FakeCloud cloud;
  FakeRoom room;
  std::unique_ptr<Runtime> runtime;
  AppManager* app = nullptr;
  ItemMaster* catalogue = nullptr;
  GameManager* game = nullptr;
  GameRuleManager* rules = nullptr;
};

}  // namespace pa::content::battle
