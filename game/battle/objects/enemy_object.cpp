/*
 * Steps a dead enemy from its dying motion to the lying one, with the animator's "state" as the
 * only record of progress.
 */
#include "game/battle/objects/enemy_object.h"

void EnemyObject::DeadAnimation() {
  if (!dead) return;
  const int state = State();
  if (state != DEAD_ANIME && state != DEAD_IDLE_ANIME) {
    SetState(DEAD_ANIME);
    // The motion's time is read from a later step on, once the animator has had a chance to
    // switch.
    return;
  }
  pa::Animator* a = animator.get();
  if (a && a->GetCurrentAnimatorStateInfo(0).normalizedTime >= 1) SetState(DEAD_IDLE_ANIME);
}

int EnemyObject::State() const {
  pa::Animator* a = animator.get();
  return a ? a->GetInteger("state") : 0;
}

void EnemyObject::SetState(int value) {
  if (pa::Animator* a = animator.get()) a->SetInteger("state", value);
}
