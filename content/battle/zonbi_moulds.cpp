// The Zonbi mode's templates: the room rules object "Game/GameRule" and the zombie
// "Enemy/Enemy_0002", which shambles, lunges with a blow that makes an enemy hit area, falls
// and lies dead.

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "content/art/art_catalogue.h"
#include "content/battle/register_battle.h"
#include "content/battle/zonbi_map.h"
#include "game/battle/game_manager.h"
#include "game/battle/objects/create_collision.h"
#include "game/battle/objects/zonbi_enemy.h"
#include "game/battle/rules/game_rule_manager.h"
#include "platform/engine.h"
#include "platform/room.h"

namespace pa::content::battle {
namespace {

// The zombie's values per stage level. Against a new player (200 hit points, defence 3, a
// starting sword, strength 6): a stage 1 zombie falls to two blows and hits for 3; a stage 2 one
// takes four and hits for 9 in crowds of eight; from stage 3 on (15 a hit, six blows) a
// crowd kills in seconds. No defence per level, so the blows a zombie takes grow with the
// stage alone rather than faster.
constexpr int kZombieHP = 12;
constexpr int kZombieVit = 0;
constexpr int kZombieStr = 6;
// Close enough for a sword's short reach, while the zombie's own blow reaches farther.
constexpr float kStoppingDistance = 0.35f;
constexpr float kBlowTime = 0.45f;
constexpr int kEnemyHitType = 1;

// Draws nearer characters over farther ones: lower on the screen is nearer.
class SortByHeight : public Component {
 public:
  Handle<SpriteRenderer> body;
  void LateUpdate() override {
    if (SpriteRenderer* r = body.get())
      r->SetSortingOrder(zonbi::DepthOrder(transform()->position().y));
  }
};

void Pose(GameObject& root, Vector3 offset, float degrees, float alpha = 1) {
  Transform* body = root.transform()->Find("Body");
  if (!body) return;
  body->SetLocalPosition(offset);
  body->SetLocalRotation(Quaternion::Euler(0, 0, degrees));
  if (auto* r = body->gameObject()->GetComponent<SpriteRenderer>()) r->SetColor({1, 1, 1, alpha});
}

std::shared_ptr<AnimatorController> ZombieMotions() {
  auto controller = std::make_shared<AnimatorController>();
  AnimationClip walk{"walk", 0.9f, true, {}, [](GameObject& o, float t) {
                       const float phase = t / 0.9f * 2 * Mathf::PI;
                       Pose(o, {0, std::fabs(std::sin(phase)) * 0.06f, 0}, std::sin(phase) * 6);
                     }};
  AnimationClip attack{
      "attack",
      1.0f,
      true,
      {{kBlowTime, "SetCollision", kEnemyHitType}},
      [](GameObject& o, float t) {
        // Leans back, lunges forward (the art faces -x) at the blow, recovers.
        const float lunge =
            t < kBlowTime ? -0.05f * t / kBlowTime : 0.18f * std::exp(-(t - kBlowTime) * 6);
        Pose(o, {-lunge, 0, 0}, t < kBlowTime ? -8 * t / kBlowTime : 10 * lunge * 5);
      }};
  AnimationClip dying{"dying", 0.6f, false, {}, [](GameObject& o, float t) {
                        const float u = std::min(1.0f, t / 0.6f);
                        Pose(o, {0, -0.35f * u, 0}, -85 * u);
                      }};
  AnimationClip lying{"dead", 1.0f, true, {}, [](GameObject& o, float) {
                        Pose(o, {0, -0.35f, 0}, -85, 0.75f);
                      }};
  controller->states = {{ZonbiEnemy::STATE_WALK, walk},
                        {ZonbiEnemy::STATE_ATTACK, attack},
                        {EnemyObject::DEAD_ANIME, dying},
                        {EnemyObject::DEAD_IDLE_ANIME, lying}};
  return controller;
}

void BuildZombie(GameObject& root) {
  root.transform()->SetPosition({zonbi::kZombieStart.x, zonbi::kZombieStart.y, 0});
  GameObject* body = GameObject::Create("Body", root.transform());
  auto* sprite = body->AddComponent<SpriteRenderer>();
  sprite->SetSprite(Resources::LoadSprite(art::paths::kZombie));
  root.AddComponent<SortByHeight>()->body = sprite;
  auto* animator = root.AddComponent<Animator>();
  static const std::shared_ptr<AnimatorController> motions = ZombieMotions();
  animator->SetController(motions);
  auto* agent = root.AddComponent<NavMeshAgent2D>();
  agent->SetRadius(zonbi::kBodyRadius);
  agent->SetStoppingDistance(kStoppingDistance);
  auto* zombie = root.AddComponent<ZonbiEnemy>();
  zombie->animator = animator;
  zombie->hp = kZombieHP;
  zombie->vit = kZombieVit;
  zombie->str = kZombieStr;
  zombie->resPornPos.assign(std::begin(zonbi::kZombieSpawns), std::end(zonbi::kZombieSpawns));
  root.AddComponent<CreateCollision>();
}

// What the room's rules show to tools watching a game: "@rules=room" finds the object.
template <class Read>
void RegisterRulesValue(const char* name, Read read) {
  Inspector::RegisterValue(name, [read](const GameObject& o) -> std::optional<std::string> {
    const auto* rules = o.GetComponent<GameRuleManager>();
    if (!rules) return std::nullopt;
    return read(*rules);
  });
}

void RegisterRulesValues() {
  RegisterRulesValue("rules", [](const GameRuleManager&) { return std::string("room"); });
  RegisterRulesValue("stage",
                     [](const GameRuleManager& r) { return std::to_string(r.stageLevel); });
  RegisterRulesValue("life", [](const GameRuleManager& r) { return std::to_string(r.playerLife); });
  RegisterRulesValue("roomState", [](const GameRuleManager& r) {
    return std::to_string(static_cast<int>(r.state));
  });
  RegisterRulesValue("keys", [](const GameRuleManager& r) {
    std::string ids;
    for (std::int16_t id : r.keyList)
      ids += (ids.empty() ? "" : ",") + std::to_string(id);
    return ids;
  });
}

void BuildGameRule(GameObject& root) {
  root.AddComponent<NetworkView>();
  root.AddComponent<GameRuleManager>();
}

}  // namespace

void RegisterZonbiMoulds() {
  Resources::RegisterTemplate(GameRuleManager::ENEMY_MOULD, BuildZombie);
  Resources::RegisterTemplate(GameManager::GAME_RULE, BuildGameRule);
  RegisterRulesValues();
}

}  // namespace pa::content::battle
