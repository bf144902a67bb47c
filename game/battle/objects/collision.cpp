#include "game/battle/objects/collision.h"

#include <vector>

#include "game/battle/objects/i_collision_hit.h"
#include "game/battle/objects/object_base.h"

void Collision::Update() {
  delayTime -= pa::Time::deltaTime();
  if (delayTime > 0) return;  // a waiting area neither moves nor hits

  pa::Transform* here = transform();
  if (hitNum >= 1 && !effect.empty())
    if (pa::Template shown = pa::Resources::LoadTemplate(effect))
      if (pa::GameObject* copy = pa::Object::Instantiate(shown, here->position()))
        pa::Object::Destroy(copy, EFFECT_LIFE);

  here->Translate({move.x, move.y, 0});
  if (pa::Transform* follow = ownerObj.get()) here->SetPosition(follow->position());

  // No list of targets already hit: one still in reach is offered a hit again next frame,
  // and hitNum is not consulted inside the loop, so one frame may hit several targets.
  // Taken before the first hit: what a hit makes (a drop, an effect) waits for the next look.
  const pa::Vector3 at = here->position();
  static std::vector<ObjectBase::HitTarget> targets;  // reused, as areas are many a frame
  ObjectBase::CollectHitTargets(targets);
  for (const auto& [target, hit] : targets) {
    const float reach = radius + target->Status()->scale;
    if ((target->transform()->position() - at).sqrMagnitude() > reach * reach) continue;
    if (hit->OnHitCollision(*this)) --hitNum;
  }

  damageTime -= pa::Time::deltaTime();
  if (damageTime <= 0 || hitNum <= 0) pa::Object::Destroy(gameObject());
}
