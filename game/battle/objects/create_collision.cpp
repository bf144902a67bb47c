/*
 * Turns an attack's type number into live hit areas. The "SetCollision" message registered in
 * Awake looks the type up in a constant table, and each resulting area is a new object with a
 * Collision component filled from that row. From then on Collision::Update moves the area, tests
 * it and destroys it; nothing here keeps track of it.
 */
#include "game/battle/objects/create_collision.h"

#include <array>
#include <string>

#include "game/app/numbered_path.h"
#include "game/battle/objects/collision.h"
#include "game/battle/objects/object_base.h"

namespace {

// One attack type's hit areas. Offsets and movements are along the attacker's facing unless
// `upward`; a movement is per frame.
struct HitAreaKind {
  int type;
  int areas;  // 3: one sinking, one rising, one straight ahead
  float offset;
  bool upward;
  bool enemy;  // owner id -1
  int hitNum;
  float radius;
  float delayTime;
  // Collision tests for hits before it counts this down, so 0 still gives one frame of hits. Type
  // 100 waits 1 second, tests once and is gone.
  float damageTime;
  float speed;
  // Collision then puts the area on the attacker's own position before each test, so `offset`
  // matters only for where it is created.
  bool followAttacker;
  int shownEffect;  // effect number shown as a child at creation; 0 none
  int fieldEffect;  // effect number of the `effect` field; 0 none
};

constexpr std::array<HitAreaKind, 10> kKinds{{
    {0, 1, 0.2f, false, false, 1, 0.3f, 0, 0, 0, false, 0, 0},
    {1, 1, 0.2f, false, true, 1, 0.8f, 0, 0, 0, false, 0, 0},
    {2, 3, 0.2f, false, false, 1, 0.1f, 0, 1.2f, 0.1f, false, 3, 0},
    {3, 1, 0.5f, false, false, 1, 0.6f, 0, 0.5f, 0, false, 0, 0},
    {4, 3, 0.2f, false, false, 1, 0.2f, 0, 1.2f, 0.2f, false, 4, 0},
    {5, 1, 0.2f, true, false, 100, 0.5f, 0, 1.5f, 0, false, 5, 0},
    {6, 1, 0.2f, true, false, 10, 0.5f, 0, 1.0f, 0, true, 0, 0},
    {7, 1, 0.2f, false, false, 2, 0.4f, 0, 1.2f, 0.2f, false, 6, 0},
    {8, 1, 0.05f, false, false, 2, 0.6f, 0, 2.0f, 0.04f, false, 7, 0},
    {100, 1, 0.2f, false, false, 1, 1.2f, 1.0f, 0, 0, false, 1, 2},
}};

// Sideways drift per frame, indexed by area number, so a row with 3 areas needs exactly these
// three entries.
constexpr std::array<float, 3> kDrifts{-0.02f, 0.02f, 0};

const HitAreaKind* FindKind(int type) {
  for (const auto& kind : kKinds)
    if (kind.type == type) return &kind;
  return nullptr;
}

std::string EffectPath(int number) {
  return NumberedPath("effect/effect_", number);
}

}  // namespace

void CreateCollision::Awake() {
  networkView = GetComponent<pa::NetworkView>();
  objBase = GetComponent<ObjectBase>();
  RegisterMessage("SetCollision", [this](int type) { SetCollision(type); });
}

void CreateCollision::SetCollision(int type) {
  const HitAreaKind* kind = FindKind(type);
  if (!kind) return;
  pa::Transform* attacker = transform();
  // The art faces left at scale x 1, so forward is -x times the facing.
  const float facing = attacker->localScale().x;
  // At scale x 1 a type 2 attack starts 0.2 to the left and moves -0.1 per frame; at scale x -1
  // both signs flip.
  const pa::Vector3 forward{-facing, 0, 0};
  const pa::Vector3 offset =
      kind->upward ? pa::Vector3::up() * kind->offset : forward * kind->offset;
  const pa::Vector3 start = attacker->position() + offset;
  // The enemy flag wins over a network view; a player without a view gets owner 0.
  const int owner = kind->enemy ? -1 : (networkView ? networkView->ownerActorNr() : 0);
  const int strength = objBase ? objBase->Status()->STR : 0;
  // Loaded once and shared by all areas of the attack. If it is empty, the areas are still made,
  // just without a picture.
  const pa::Template shown = kind->shownEffect
                                 ? pa::Resources::LoadTemplate(EffectPath(kind->shownEffect))
                                 : pa::Template();

  for (int i = 0; i < kind->areas; ++i) {
    pa::GameObject* area = pa::GameObject::Create("Collision");
    area->transform()->SetPosition(start);
    auto* col = area->AddComponent<Collision>();
    col->ownerID = owner;
    col->hitNum = kind->hitNum;
    col->radius = kind->radius;
    col->str = static_cast<std::int16_t>(strength);
    col->delayTime = kind->delayTime;
    col->damageTime = kind->damageTime;
    col->move = {-kind->speed * facing,
                 kind->areas == 3 ? kDrifts[static_cast<std::size_t>(i)] : 0};
    if (kind->fieldEffect) col->effect = EffectPath(kind->fieldEffect);
    if (kind->followAttacker) col->ownerObj = attacker;
    if (shown) {
      if (pa::GameObject* effect = pa::Object::Instantiate(shown, start)) {
        effect->transform()->SetParent(area->transform(), true);
        // Centres the picture on its area, so it travels along with it.
        effect->transform()->SetLocalPosition({});
      }
    }
  }
}
