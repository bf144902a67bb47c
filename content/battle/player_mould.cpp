// The player character's template "Player/Moulds/Player": nine body sprites placed as the art
// kit draws them, two weapon mounts in the hands, a shadow, a collider the name plate stands
// on, the room service's view and synchronisation, and an animator with a motion per "state":
// standing, moving, dying, lying dead, and one attack per catalogue motionID whose blow calls
// "SetCollision" with the fitting hit-area type.

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "content/art/art_catalogue.h"
#include "content/art/character_art.h"
#include "content/battle/register_battle.h"
#include "game/battle/game_manager.h"
#include "game/battle/net/network_player.h"
#include "game/battle/objects/create_collision.h"
#include "game/battle/objects/player_object.h"
#include "platform/engine.h"
#include "platform/room.h"

namespace pa::content::battle {
namespace {

// Names of the body parts, by equipment slot.
constexpr std::array<const char*, PlayerObject::EQUIP_SLOTS> kPartNames{
    "Head", "Headgear", "Torso", "Belt", "ArmFront", "ArmBack", "LegFront", "LegBack", "Cape"};
// A body that has no sprite of its own until the look is loaded still shows someone.
constexpr int kDefaultLook = 1;
constexpr float kShadowY = -0.66f;

// How the weapon is carried and swung. Angles in degrees about z: positive turns the blade
// towards the facing (the art faces -x at scale 1), negative raises it behind the back.
enum class Swing { Slash, Shoot, Staff, Whirl, Thrust, Slam };

struct AttackMotion {
  int motionID;
  int hitType;  // the SetCollision type of its blow
  float length;
  float blow;  // seconds into the motion
  Swing swing;
};

constexpr std::array<AttackMotion, 9> kAttacks{{
    {1000, 0, 0.45f, 0.18f, Swing::Slash},
    {1002, 2, 0.60f, 0.30f, Swing::Shoot},
    {1003, 3, 0.55f, 0.25f, Swing::Slash},
    {1004, 4, 0.60f, 0.30f, Swing::Shoot},
    {1005, 5, 0.80f, 0.40f, Swing::Staff},
    {1006, 6, 0.70f, 0.10f, Swing::Whirl},
    {1007, 7, 0.60f, 0.30f, Swing::Thrust},
    {1008, 8, 0.50f, 0.25f, Swing::Thrust},
    {1100, 100, 0.90f, 0.35f, Swing::Slam},
}};

// One posture of the body: lift and lean of the whole body, the two weapon angles and the legs'
// stride.
struct Pose {
  float lift = 0;
  float lunge = 0;  // towards the facing
  float lean = 0;   // degrees
  float right = 35;
  float left = 70;
  float stride = 0;  // degrees, front leg forward
};

constexpr Pose kRest{};

float Ease(float u) {
  u = Mathf::Clamp01(u);
  return u * u * (3 - 2 * u);
}

Pose Blend(const Pose& a, const Pose& b, float u) {
  const float e = Ease(u);
  auto mix = [e](float x, float y) { return x + (y - x) * e; };
  return {mix(a.lift, b.lift),   mix(a.lunge, b.lunge), mix(a.lean, b.lean),
          mix(a.right, b.right), mix(a.left, b.left),   mix(a.stride, b.stride)};
}

// Wind-up to the blow, the blow itself, then back to rest.
Pose Strike(const Pose& windup, const Pose& hit, float t, float blow, float length) {
  const float settle = blow + (length - blow) * 0.35f;
  if (t < blow) return Blend(kRest, windup, t / blow);
  if (t < settle) return Blend(windup, hit, (t - blow) / (settle - blow));
  return Blend(hit, kRest, (t - settle) / (length - settle));
}

Pose AttackPose(const AttackMotion& m, float t) {
  switch (m.swing) {
    case Swing::Slash:
      return Strike({0.02f, 0, -6, -75, 70, -8}, {0, 0.08f, 8, 115, 70, 12}, t, m.blow, m.length);
    case Swing::Shoot:
      return Strike({0, -0.04f, -4, -20, 90, 0}, {0, -0.08f, -8, -20, 90, 0}, t, m.blow, m.length);
    case Swing::Staff:
      return Strike({0.12f, 0, -4, -5, 70, 0}, {0.02f, 0.04f, 6, 60, 70, 8}, t, m.blow, m.length);
    case Swing::Thrust:
      return Strike({0, -0.06f, -6, 60, 70, -10}, {0, 0.2f, 10, 90, 70, 18}, t, m.blow, m.length);
    case Swing::Slam:
      return Strike({0.16f, -0.04f, -10, -150, 70, -6}, {0, 0.1f, 14, 110, 70, 14}, t, m.blow,
                    m.length);
    case Swing::Whirl: {
      Pose p;
      const float spin = 720 * Ease(t / m.length);
      p.right = 35 + spin;
      p.left = 70 + spin;
      p.lift = 0.04f * std::sin(t / m.length * Mathf::PI);
      return p;
    }
  }
  return kRest;
}

// Puts the body in a pose. The parts are found by name, so a template without one of them
// (an older copy) still plays.
void Apply(GameObject& root, const Pose& p, float fall = 0) {
  Transform* body = root.transform()->Find("Body");
  if (!body) return;
  body->SetLocalPosition({-p.lunge, p.lift - fall * 0.34f, 0});
  body->SetLocalRotation(Quaternion::Euler(0, 0, p.lean - fall * 90));
  if (Transform* mount = body->Find("WeaponRight"))
    mount->SetLocalRotation(Quaternion::Euler(0, 0, p.right));
  if (Transform* mount = body->Find("WeaponLeft"))
    mount->SetLocalRotation(Quaternion::Euler(0, 0, p.left));
  if (Transform* leg = body->Find("LegFront"))
    leg->SetLocalRotation(Quaternion::Euler(0, 0, p.stride));
  if (Transform* leg = body->Find("LegBack"))
    leg->SetLocalRotation(Quaternion::Euler(0, 0, -p.stride));
}

AnimationClip Clip(std::string name, float length, bool loop,
                   std::function<void(GameObject&, float)> sample) {
  AnimationClip clip;
  clip.name = std::move(name);
  clip.length = length;
  clip.loop = loop;
  clip.sample = std::move(sample);
  return clip;
}

std::shared_ptr<const AnimatorController> PlayerMotions() {
  auto controller = std::make_shared<AnimatorController>();
  controller->parameter = "state";
  auto& states = controller->states;
  states.push_back(
      {PlayerObject::STATE_STAND, Clip("Stand", 1.2f, true, [](GameObject& o, float t) {
         Pose p;
         p.lift = 0.015f * std::sin(t / 1.2f * 2 * Mathf::PI);
         Apply(o, p);
       })});
  states.push_back({PlayerObject::STATE_MOVE, Clip("Move", 0.5f, true, [](GameObject& o, float t) {
                      const float phase = t / 0.5f * 2 * Mathf::PI;
                      Pose p;
                      p.lift = 0.04f * std::fabs(std::sin(phase));
                      p.stride = 28 * std::sin(phase);
                      p.lean = 4;
                      Apply(o, p);
                    })});
  states.push_back({PlayerObject::STATE_DYING,
                    Clip("Dying", 0.6f, false,
                         [](GameObject& o, float t) { Apply(o, kRest, Ease(t / 0.6f)); })});
  states.push_back({PlayerObject::STATE_DEAD,
                    Clip("Dead", 1, true, [](GameObject& o, float) { Apply(o, kRest, 1); })});
  for (const AttackMotion& m : kAttacks) {
    AnimationClip clip = Clip("Attack" + std::to_string(m.motionID), m.length, false,
                              [m](GameObject& o, float t) { Apply(o, AttackPose(m, t)); });
    clip.events.push_back({m.blow, "SetCollision", m.hitType});
    states.push_back({m.motionID, std::move(clip)});
  }
  return controller;
}

SpriteRenderer* AddSprite(const char* name, Transform* parent, Vector2 at, int order,
                          SpriteRef sprite) {
  GameObject* part = GameObject::Create(name, parent);
  part->transform()->SetLocalPosition({at.x, at.y, 0});
  auto* renderer = part->AddComponent<SpriteRenderer>();
  renderer->SetSprite(std::move(sprite));
  renderer->SetSortingOrder(order);
  return renderer;
}

void BuildPlayer(GameObject& root, const std::shared_ptr<const AnimatorController>& motions) {
  // The view first, so every later component knows its identity from its own Awake on.
  root.AddComponent<NetworkView>();
  root.AddComponent<Animator>()->SetController(motions);
  auto* sync = root.AddComponent<NetworkSync>();
  sync->parameters = {"state", PlayerObject::ATTACK_COUNT};
  root.AddComponent<NetworkPlayer>();
  // Before the hit-area maker, which takes its strength from it.
  auto* player = root.AddComponent<PlayerObject>();
  root.AddComponent<CreateCollision>();
  // Low enough that the name plate stands just over the head and the experience messages,
  // which start a unit above the feet, rise clear of it.
  auto* collider = root.AddComponent<BoxCollider2D>();
  collider->SetSize({0.6f, 0.6f});
  collider->SetIsTrigger(true);

  AddSprite("Shadow", root.transform(), {0, kShadowY}, -1,
            Resources::LoadSprite(art::paths::kShadow));
  Transform* body = GameObject::Create("Body", root.transform())->transform();
  const auto look = Resources::LoadAllSprites(art::CharacterSheetPath(kDefaultLook));
  for (const art::CharacterPart& part : art::kCharacterParts) {
    const auto slot = static_cast<std::size_t>(part.slot);
    player->equipSprites[slot] = AddSprite(kPartNames[slot], body, {part.x, part.y}, part.order,
                                           PlayerObject::SlotSprite(look, slot));
  }
  auto mount = [body](const char* name, const float(&hand)[2]) {
    GameObject* m = GameObject::Create(name, body);
    m->transform()->SetLocalPosition({hand[0], hand[1], 0});
    return m->transform();
  };
  player->weaponRight = mount("WeaponRight", art::kFrontHand);
  player->weaponLeft = mount("WeaponLeft", art::kBackHand);
  Apply(root, kRest);
}

}  // namespace

void RegisterPlayerMould() {
  Resources::RegisterTemplate(
      GameManager::PLAYER_MOULD,
      [motions = PlayerMotions()](GameObject& root) { BuildPlayer(root, motions); });
}

}  // namespace pa::content::battle
