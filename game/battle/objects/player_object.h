#pragma once

// The character of one player in a room. The owner's copy reads input, moves, attacks, takes
// hits, dies and leaves; the remote copies on the other clients are introduced by "SetupRPC",
// follow the hit points their owner reports, and play the same motions (position, facing and
// "state" come over the room service's synchronisation), so their blows make the same hit
// areas on every client.

#include <array>
#include <memory>
#include <vector>

#include "game/battle/objects/i_collision_hit.h"
#include "game/battle/objects/object_base.h"
#include "platform/engine.h"
#include "platform/room.h"

class PlayerObject : public ObjectBase, public ICollisionHit {
 public:
  static constexpr int EQUIP_SLOTS = 9;
  // Values of the animator parameter "state"; attack motions are the catalogue's motionID.
  static constexpr int STATE_STAND = 0;
  static constexpr int STATE_MOVE = 1;
  static constexpr int STATE_DYING = 4;
  static constexpr int STATE_DEAD = 5;
  static constexpr int STATE_ATTACK_MIN = 1000;  // motions from here on end by themselves
  static constexpr float DEAD_TIME = 5;          // seconds dead before the dead scene
  // How long after the local character's last blow on a copy its owner's death still credits
  // the local player (seconds of real time).
  static constexpr float KILL_CREDIT_TIME = 3;
  // Counts the attacks started, synchronised with "state": a remote copy restarts the attack
  // motion when it moves on, even when the short stand between two attacks never reached it.
  static constexpr const char* ATTACK_COUNT = "attack";

  float MoveSpeed = 3;
  pa::Handle<pa::Animator> animator;
  int attackID = 0;
  bool isSetUp = false;
  bool dead = false;
  float deadTime = 0;
  bool bAuto = false;
  pa::Handle<pa::Transform> weaponRight;
  pa::Handle<pa::Transform> weaponLeft;
  std::array<pa::Handle<pa::SpriteRenderer>, EQUIP_SLOTS> equipSprites;

  pa::NetworkView* networkView() const { return view_.get(); }

  // The sprite of a character sheet that body slot `slot` wears: the first whose name ends
  // with the slot's suffix, or none. The template's default look follows the same rule.
  static pa::SpriteRef SlotSprite(const std::vector<pa::SpriteRef>& sheet, std::size_t slot);

  void SetUp(std::shared_ptr<ObjectStatus> status);
  void SetUpOther(const pa::RoomPlayer& player);
  void SetAuto() { bAuto = true; }
  void SetSpeed(float speed) { MoveSpeed = speed; }
  bool OnHitCollision(Collision& col) override;
  void AxisEvent(pa::Vector2 axis);

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  const ObjectStatus& PlayerStatus() const { return *status; }
  pa::Routine LoadPlayer();
  void SetAttack();
  void SendSetup(const pa::RoomPlayer* to);
  void SetupRPC(const pa::RoomValues& args);
  void HPChangeRPC(int hp);
  void PlayerExpRPC(int exp);
  bool HitByMeLately() const;
  void TakeKillCredit();
  void ShowDamage(int damage);
  int State() const;
  void SetState(int value);
  float MotionTime() const;
  bool Mine() const;
  void ReplayAttack();

  pa::Handle<pa::NetworkView> view_;
  bool listening_ = false;
  int lastAttackCount_ = 0;
  // On a remote copy: when the local character last hit it (-1: never), the reward its owner
  // announced before its death report came in, and whether its death has been credited.
  float hitByMeTime_ = -1;
  int pendingExp_ = 0;
  bool killCredited_ = false;
};
