#pragma once

// A Zonbi game scene on top of the battle fixture: the local player (actor 1) is the master of
// a room of three; the field holds two keys with barriers, two power keys, the healing machine
// (powered by both) and the reward chest; the rules object is a room object with its network
// view; the zombie template chases over an open floor.

#include <cstdint>
#include <memory>
#include <string>

#include "battle/battle_fixture.h"
#include "game/battle/objects/field_object.h"
#include "game/battle/objects/zonbi_enemy.h"
#include "game/battle/rules/game_rule_manager.h"
#include "game/records/zonbi_data.h"

class ZonbiTest : public BattleTest {
 protected:
  static constexpr int kKeyPrice = 100;

  void SetUp() override {
    BattleTest::SetUp();
    GameRuleManager::DELAY_TIME = 10;
    GameRuleManager::END_TIME = 4;
    GameRuleManager::ZONBI_DEATHS = 20;
    app->ZonbiData = std::make_shared<ZonbiData>();
    zonbi = app->ZonbiData.get();
    zonbi->point = 1000;
    game->GameMode = GameManager::Mode::Zonbi;
    pa::Resources::RegisterTemplate(GameManager::GAME_RULE, [](pa::GameObject& root) {
      root.AddComponent<pa::NetworkView>();
      root.AddComponent<GameRuleManager>();
    });
    pa::Resources::RegisterTemplate(GameRuleManager::ENEMY_MOULD, [](pa::GameObject& root) {
      root.transform()->SetPosition({0, 5, 0});
      root.AddComponent<pa::Animator>();
      root.AddComponent<pa::NavMeshAgent2D>();
      auto* z = root.AddComponent<ZonbiEnemy>();
      z->animator = root.GetComponent<pa::Animator>();
      z->hp = 10;
      z->vit = 1;
      z->str = 3;
      z->resPornPos = {{-4, 0}, {4, 0}, {9, 9}};
    });
    key1 = Field(FieldObject::Type::FieldKey, 1, {3, 0});
    key2 = Field(FieldObject::Type::FieldKey, 2, {6, 0});
    power1 = Field(FieldObject::Type::PowerKey, 3, {0, 3});
    power2 = Field(FieldObject::Type::PowerKey, 4, {0, 6});
    cola = Field(FieldObject::Type::Cola, 5, {-3, 0});
    cola->PowerKeyCount = 2;
    chest = Field(FieldObject::Type::Drop, 6, {-6, 0});
  }

  // A field object of the scene with a child (barrier, lamp or chest) and a light.
  FieldObject* Field(FieldObject::Type type, std::int16_t id, pa::Vector2 at) {
    pa::GameObject* o = pa::GameObject::Create("Field" + std::to_string(id));
    o->SetActive(false);
    o->transform()->SetPosition({at.x, at.y, 0});
    pa::GameObject::Create("Child", o->transform())->AddComponent<pa::Light>();
    auto* f = o->AddComponent<FieldObject>();
    f->type = type;
    f->KeyID = id;
    f->Name = "Object " + std::to_string(id);
    f->point = kKeyPrice;
    o->SetActive(true);
    return f;
  }
  bool ChildShown(FieldObject* f) const {
    return f->transform()->GetChild(0)->gameObject()->activeSelf();
  }
  bool Lit(FieldObject* f) const {
    return f->transform()->GetChild(0)->GetComponent<pa::Light>()->enabled();
  }

  // Joins the room as its master, which makes the rules object, and creates the character.
  void StartZonbi() {
    JoinGame();
    rules = GameRuleManager::Instance();
    ASSERT_TRUE(rules);
    ASSERT_TRUE(rules->networkView->isRoomObject());
    room.calls.clear();
  }
  // A remote call arriving from another player.
  void Receive(const std::string& method, pa::RoomValues args, int sender) {
    pa::NetworkViewAccess::Dispatch(*rules->networkView, method, args, {sender});
  }
  // Names of the calls sent so far, with their target: "GameStateRPC>others", "SetUpRPC>2".
  std::vector<std::string> Sent() const {
    std::vector<std::string> out;
    for (const auto& c : room.calls) {
      std::string to = !c.target                            ? std::to_string(c.actor)
                       : *c.target == pa::RpcTarget::All    ? "all"
                       : *c.target == pa::RpcTarget::Others ? "others"
                                                            : "master";
      out.push_back(c.method + ">" + to);
    }
    return out;
  }
  template <class T>
  static T Arg(const FakeRoom::Call& c) {
    return std::get<T>(c.args.at(0));
  }
  int Zombies() const {
    int n = 0;
    for (ZonbiEnemy* z : pa::Object::FindObjectsOfType<ZonbiEnemy>())
      n += z->dead ? 0 : 1;
    return n;
  }
  // Runs frames until `seconds` of game time passed.
  void Wait(double seconds) { runtime.StepSeconds(seconds); }

  ZonbiData* zonbi = nullptr;
  GameRuleManager* rules = nullptr;
  FieldObject* key1 = nullptr;
  FieldObject* key2 = nullptr;
  FieldObject* power1 = nullptr;
  FieldObject* power2 = nullptr;
  FieldObject* cola = nullptr;
  FieldObject* chest = nullptr;
};
