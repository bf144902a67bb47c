/*
 * Assembles everything a battle needs and leaves time in the test's hands: nothing advances until
 * the runtime is stepped, and cloud answers arrive through a pump on that same runtime. Tests get
 * characters in one of two ways. MakePlayer and MakeLocalPlayer place them directly, while
 * JoinGame walks the game manager through lobby and room until it makes its own. Both need the
 * character template, so SetUp registers the resources before any scene object exists.
 */
#pragma once

// A game scene in a running engine: the application manager with a small catalogue, the
// player record, the version record and a fake backend; the room service in memory with the
// local player (actor 1) and two others; the game manager with its room connection, its log
// layer and its buttons. A minimal character template stands in for the content's one.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/fake_room.h"
#include "engine/runtime.h"
#include "game/app/app_manager.h"
#include "game/battle/game_manager.h"
#include "game/battle/net/network_manager.h"
#include "game/battle/objects/collision.h"
#include "game/battle/objects/create_collision.h"
#include "game/battle/objects/player_object.h"
#include "game/battle/view/screen_log_manager.h"
#include "game/items/item_master.h"
#include "game/records/player_data.h"
#include "game/records/version_data.h"
#include "platform/access/network_view_access.h"
#include "platform/engine.h"
#include "platform/room.h"
#include "support/fake_cloud.h"

class BattleTest : public ::testing::Test {
 protected:
  // The actor number of the entry marked as local when SetUp enters the room.
  static constexpr int kLocal = 1;
  // Length in seconds of both attack clips, shared so that tests can work out when an attack ends.
  static constexpr float kAttackLength = 0.5f;

  void SetUp() override {
    AppManager::IsDebug = false;
    // Installed before any object is made, so no component can start without the fakes.
    pa::InstallServices({.cloud = &cloud, .room = &room});
    runtime.AddPump([this] { cloud.Pump(); });
    RegisterResources();
    // Scene loads are only noted, in order; no scene is built.
    pa::Scenes::Register("setting", [this](pa::Scene) { loaded.push_back("setting"); });
    pa::Scenes::Register("dead", [this](pa::Scene) { loaded.push_back("dead"); });

    pa::GameObject* holder = pa::GameObject::Create("App");
    app = holder->AddComponent<AppManager>();
    catalogue = holder->AddComponent<ItemMaster>();
    // Motions 1000 and 1003 match the two attack states of the template below. Only the sword has
    // a weapon template; no resource is registered for the axe.
    catalogue->itemMasterList = {Row(0, 1000, 0, "", 0), Row(1, 1000, 500, "sword", 7),
                                 Row(2, 1003, 2000, "axe", 0)};
    app->ItemMaster = catalogue;
    app->PlayerData = std::make_shared<PlayerData>();
    // A plain alias of the shared record. It stays valid only while app->PlayerData keeps the same
    // object.
    record = app->PlayerData.get();
    record->playerName = "Hero";
    record->cloudObject = pa::CloudObject::Create("player");
    // Only the first slot is filled, with the sword of item 1; the other slots keep their
    // defaults.
    record->itemList[0].master = catalogue->GetMasterByItemID(1);
    app->VersionData = std::make_shared<VersionData>();
    app->VersionData->exp = 100;

    room.EnterRoom({FakeRoom::Player(1, "Hero", true), FakeRoom::Player(2, "Rival"),
                    FakeRoom::Player(3, "Third")});

    pa::GameObject* camera = pa::GameObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<pa::Camera>();
    pa::GameObject* logs = pa::GameObject::CreateUI("Logs");
    screenLog = logs->AddComponent<ScreenLogManager>();
    pa::GameObject* managerObject = pa::GameObject::Create("GameManager");
    network = managerObject->AddComponent<NetworkManager>();
    game = managerObject->AddComponent<GameManager>();
    // Wired after AddComponent but before the first step, so the values are in place when the
    // start routine runs.
    game->ScreenLogManager = screenLog;
    game->resporn = {{-1, 0}, {0, 1}, {1, 0}};
    returnButton = pa::GameObject::CreateUI("Return")->AddComponent<pa::Image>();
    game->returnButton = returnButton;
    game->playerData = app->PlayerData;
  }
  void TearDown() override {
    // The order matters: objects are destroyed while the services are still installed, and only
    // then are the pointers to this fixture's members withdrawn.
    runtime.Clear();
    pa::InstallServices({});
    // The flag is static and would otherwise carry over into the next test.
    AppManager::IsDebug = false;
  }

  // Rows differ only in the arguments; strength, vitality and speed are the same for every item,
  // so they cannot explain a difference between two of them.
  static ItemMasterData Row(int id, int motion, int maxExp, std::string weapon, int equipNo) {
    ItemMasterData row;
    row.itemID = id;
    row.motionID = motion;
    row.maxExp = maxExp;
    row.str = 10;
    row.vit = 4;
    row.weaponPath = std::move(weapon);
    row.equipNo = equipNo;
    row.speed = 0.5f;
    return row;
  }

  void RegisterResources() {
    pa::Resources::RegisterTemplate(GameManager::PLAYER_MOULD, [](pa::GameObject& root) {
      root.AddComponent<pa::NetworkView>();
      auto* animator = root.AddComponent<pa::Animator>();
      auto controller = std::make_shared<pa::AnimatorController>();
      auto clip = [](const char* name, float length, bool loop) {
        return pa::AnimationClip{name, length, loop, {}, {}};
      };
      // The keys are the values of the animator's "state" integer. Standing, moving and lying dead
      // loop; dying and the two attacks play once, so they have an end that a test can wait for.
      controller->states = {{0, clip("stand", 1, true)},
                            {1, clip("move", 1, true)},
                            {4, clip("dying", 0.5f, false)},
                            {5, clip("dead", 1, true)},
                            {1000, clip("slash", kAttackLength, false)},
                            {1003, clip("swing", kAttackLength, false)}};
      animator->SetController(controller);
      root.AddComponent<CreateCollision>();
      // Added after the view, the animator and the collision maker, so its siblings are there
      // whatever its own setup looks up.
      auto* player = root.AddComponent<PlayerObject>();
      player->weaponRight = pa::GameObject::Create("Right", root.transform())->transform();
      player->weaponLeft = pa::GameObject::Create("Left", root.transform())->transform();
      for (auto& slot : player->equipSprites)
        slot = pa::GameObject::Create("Part", root.transform())->AddComponent<pa::SpriteRenderer>();
    });
    pa::Resources::RegisterTemplate("Weapon/sword", [](pa::GameObject&) {});
    pa::Resources::RegisterUITemplate(ScreenLogManager::BATTLE_LOG, LogTemplate("battle"));
    pa::Resources::RegisterUITemplate(ScreenLogManager::MESSAGE_LOG, LogTemplate("message"));
  }
  static pa::TemplateBuilder LogTemplate(std::string kind) {
    return [kind](pa::GameObject& root) {
      // The root's name carries the kind, and Logs filters by it.
      root.SetName(kind);
      pa::GameObject::CreateUI("Text", root.transform())->AddComponent<pa::Text>();
    };
  }

  // Texts of the logs shown so far, of one kind ("battle" or "message").
  std::vector<std::string> Logs(const std::string& kind) const {
    std::vector<std::string> out;
    // The text sits on a child of the log's root, so the kind is read from its parent.
    for (pa::Text* t : screenLog->gameObject()->GetComponentsInChildren<pa::Text>())
      if (t->transform()->parent()->gameObject()->name() == kind) out.push_back(t->text());
    return out;
  }

  void ClearLogs() {
    // Destroy takes effect only during the step below, so the child indexes stay put while the
    // loop runs. Removing children at once would make it skip every other one.
    for (int i = 0; i < screenLog->transform()->childCount(); ++i)
      pa::Object::Destroy(screenLog->transform()->GetChild(i)->gameObject());
    runtime.Step();
  }

  // A character as the room would make it: the local player's own or a remote copy.
  PlayerObject* MakePlayer(int owner, int level = 1, pa::Vector3 at = {}) {
    pa::GameObject* object =
        pa::Object::Instantiate(pa::Resources::LoadTemplate(GameManager::PLAYER_MOULD), at);
    // View ids follow the owner, 101 for actor 1 and 102 for actor 2, so they are distinct only
    // with one character per owner.
    pa::NetworkViewAccess::SetIdentity(*object->GetComponent<pa::NetworkView>(), 100 + owner, owner,
                                       owner);
    auto* player = object->GetComponent<PlayerObject>();
    player->Status()->level = level;
    player->Status()->HP = 100;
    return player;
  }
  PlayerObject* MakeLocalPlayer(int level = 1, int vit = 0) {
    PlayerObject* p = MakePlayer(kLocal, level);
    // Registers the character as the game manager's own, which MakePlayer leaves undone even for
    // the local owner.
    game->Player = p;
    p->Status()->VIT = vit;
    return p;
  }
  Collision* MakeHit(int owner, int str) {
    auto* col = pa::GameObject::Create("Hit")->AddComponent<Collision>();
    col->ownerID = owner;
    // The field holds 16 bits, so strengths above 32767 do not survive the cast.
    col->str = static_cast<std::int16_t>(str);
    return col;
  }
  // Runs the start routine through the lobby and the room to the local character.
  void JoinGame() {
    // Each step lets the routine notice one stage before the next is offered: start, lobby, room.
    // The room is entered again with the players from SetUp. A failed ASSERT returns from this
    // helper only, not from the calling test.
    runtime.Step();
    room.ReachLobby();
    runtime.Step();
    room.EnterRoom(room.players);
    runtime.Step();
    ASSERT_TRUE(game->Player.get());
  }
  int State(PlayerObject* p) const { return p->animator->GetInteger("state"); }

  // The fakes are declared before the runtime and so are destroyed after it; the runtime's pump
  // still refers to the cloud.
  FakeCloud cloud;
  FakeRoom room;
  pa::Runtime runtime;
  AppManager* app = nullptr;
  ItemMaster* catalogue = nullptr;
  PlayerData* record = nullptr;
  ScreenLogManager* screenLog = nullptr;
  NetworkManager* network = nullptr;
  GameManager* game = nullptr;
  pa::Image* returnButton = nullptr;
  std::vector<std::string> loaded;
};
