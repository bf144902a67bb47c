// The event bosses' templates "Enemy/Enemy_NNNN", one per boss of the item tables' event drops
// (each drawn by the art kit in colours of its own, with its shadow): the ogre's body, a
// collider the name plate stands on, the drop from the table, and an animator with the ogre's
// menace (a breathing loop broken by slams of its fists), its fall and its lying dead.

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "content/art/art_catalogue.h"
#include "content/battle/register_battle.h"
#include "content/data/item_tables.h"
#include "game/battle/objects/event_enemy.h"
#include "game/records/event_boss.h"
#include "platform/engine.h"

namespace pa::content::battle {
namespace {

constexpr Vector2 kStartPos{0, 2.6f};  // up the field, clear of the players' spawn points
constexpr float kBodyRadius = 1.0f;    // reach of hits on the ogre's bulk, in world units
constexpr float kRage = 4;             // seconds of one menace loop
constexpr float kSlamAt = 2.6f, kSlamEnd = 3.4f;
constexpr float kFall = 1.2f;   // seconds the dying motion takes
constexpr int kBossLevel = 50;  // for its name plate: a foe a whole server fights

// Each boss has a name the players learn; a boss the list does not know is still an ogre.
std::string BossName(int enemyID) {
  static const std::map<int, std::string> names = {
      {1, "紅蓮のオーガ"}, {3, "魔王デモス"}, {4, "氷牙のオーガ"}, {5, "森のオーガ"}};
  auto it = names.find(enemyID);
  return it == names.end() ? "オーガ" : it->second;
}

// The body's pose: a lift, a lean in degrees and a squash of its height.
void Pose(GameObject& root, float lift, float lean, float squash, float sink = 0) {
  Transform* body = root.transform()->Find("Body");
  if (!body) return;
  body->SetLocalPosition({0, lift - sink, 0});
  body->SetLocalRotation(Quaternion::Euler(0, 0, lean));
  body->SetLocalScale({1 + squash * 0.5f, 1 - squash, 1});
}

void Rage(GameObject& o, float t) {
  float lift = 0.04f * std::sin(t / kRage * 4 * Mathf::PI);
  float squash = 0;
  if (t >= kSlamAt && t < kSlamEnd) {
    const float u = (t - kSlamAt) / (kSlamEnd - kSlamAt);
    // Up on its toes, then down hard with a squash that reads as weight.
    lift = u < 0.5f ? 0.35f * std::sin(u * Mathf::PI) : 0.35f * (1 - u) * 2 - 0.05f;
    squash = u < 0.5f ? -0.06f : 0.12f * std::sin((u - 0.5f) * 2 * Mathf::PI);
  }
  Pose(o, lift, 0, squash);
}

std::shared_ptr<const AnimatorController> BossMotions() {
  auto controller = std::make_shared<AnimatorController>();
  controller->parameter = "state";
  auto clip = [](std::string name, float length, bool loop, auto sample) {
    AnimationClip c;
    c.name = std::move(name);
    c.length = length;
    c.loop = loop;
    c.sample = sample;
    return c;
  };
  controller->states.push_back({0, clip("Rage", kRage, true, Rage)});
  controller->states.push_back(
      {EnemyObject::DEAD_ANIME, clip("Dying", kFall, false, [](GameObject& o, float t) {
         const float u = Mathf::Clamp01(t / kFall);
         const float shake = (1 - u) * 4 * std::sin(t * 40);
         Pose(o, 0, shake + 80 * u * u, 0, 0.9f * u);
       })});
  controller->states.push_back(
      {EnemyObject::DEAD_IDLE_ANIME,
       clip("Dead", 1, true, [](GameObject& o, float) { Pose(o, 0, 80, 0, 0.9f); })});
  return controller;
}

void BuildBoss(GameObject& root, int enemyID, const content::EventDrop& drop,
               const std::shared_ptr<const AnimatorController>& motions) {
  auto* animator = root.AddComponent<Animator>();
  animator->SetController(motions);
  auto* boss = root.AddComponent<EventEnemy>();
  boss->animator = animator;
  boss->scale = kBodyRadius;
  boss->startPos = kStartPos;
  boss->dropItem = drop.dropItem;
  boss->dropPer = drop.dropPer;
  boss->Status()->Name = BossName(enemyID);
  boss->Status()->level = kBossLevel;
  // Its top edge is where the name plate stands: over the horns.
  auto* collider = root.AddComponent<BoxCollider2D>();
  collider->SetSize({2.4f, 3.8f});
  collider->SetIsTrigger(true);

  GameObject* body = GameObject::Create("Body", root.transform());
  auto* look = body->AddComponent<SpriteRenderer>();
  look->SetSprite(Resources::LoadSprite(art::EnemySpritePath(enemyID)));
  look->SetSortingOrder(-1);
}

}  // namespace

void RegisterBossMoulds() {
  const auto motions = BossMotions();
  for (const content::EventDrop& drop : content::BuiltInItemTables().tables.eventDrops) {
    Resources::RegisterTemplate(
        EventBossRecord::TemplatePath(drop.enemyID),
        [drop, motions](GameObject& root) { BuildBoss(root, drop.enemyID, drop, motions); });
  }
}

}  // namespace pa::content::battle
