/*
 * Drives one player character from two sides. The local copy gets its status from SetUp,
 * introduces itself to the others, turns input into attackID in Update and into movement in
 * AxisEvent, and steps the animator state in LateUpdate. Only that copy works out damage; in
 * Battle mode it then reports its hit points. Remote copies wait for SetupRPC, replay attacks by
 * watching a counter and take their hit points from HPChangeRPC. A kill is paid on the killer's
 * client, once its copy of the victim has both the reward and the death report.
 */
#include "game/battle/objects/player_object.h"

#include <string>

#include "game/app/app_manager.h"
#include "game/app/numbered_path.h"
#include "game/battle/game_manager.h"
#include "game/battle/net/local_actor.h"
#include "game/battle/objects/collision.h"
#include "game/battle/view/name_plate_manager.h"
#include "game/battle/view/screen_log_manager.h"
#include "game/items/item_master.h"
#include "game/records/player_data.h"
#include "game/ui/cross_platform_input_manager.h"

namespace {

const ItemMasterData* Catalogue(int itemID) {
  AppManager* app = AppManager::Instance();
  return app && app->ItemMaster ? app->ItemMaster->GetMasterByItemID(itemID) : nullptr;
}

}  // namespace

void PlayerObject::Awake() {
  animator = GetComponent<pa::Animator>();
  view_ = GetComponent<pa::NetworkView>();
  // Without a network view the character counts as local (see Mine) and has nobody to exchange
  // calls with.
  if (!view_) return;
  view_->RegisterRPC(this, "SetupRPC",
                     [this](const pa::RoomValues& args, const pa::RpcInfo&) { SetupRPC(args); });
  view_->RegisterRPC(this, "HPChangeRPC", [this](const pa::RoomValues& args, const pa::RpcInfo&) {
    if (auto hp = pa::RoomArg<std::int32_t>(args, 0)) HPChangeRPC(*hp);
  });
  view_->RegisterRPC(this, "PlayerExpRPC", [this](const pa::RoomValues& args, const pa::RpcInfo&) {
    if (auto exp = pa::RoomArg<std::int32_t>(args, 0)) PlayerExpRPC(*exp);
  });
}

bool PlayerObject::Mine() const {
  return !view_ || view_->isMine();
}

void PlayerObject::Start() {
  // Attacks started before this copy existed are taken as already seen, so a late joiner does not
  // replay one.
  if (animator) lastAttackCount_ = animator->GetInteger(ATTACK_COUNT);
  if (Mine() || !view_) return;
  GameManager* game = GameManager::Instance();
  if (!game) return;
  game->MakeWayFor(*this);
  if (auto owner = view_->owner()) game->SetUpPlayer(*owner);
}

// The record must be in place before LoadPlayer and SendSetup, which both read it. It is shared,
// not copied, so hits on this character also change the caller's record.
void PlayerObject::SetUp(std::shared_ptr<ObjectStatus> record) {
  if (!Mine()) return;
  status = std::move(record);
  StartRoutine(LoadPlayer());
  SendSetup(nullptr);
  if (CrossPlatformInputManager* panel = CrossPlatformInputManager::Instance()) {
    panel->Axis.Add(this, &PlayerObject::AxisEvent);
    listening_ = true;
  }
}

void PlayerObject::SetUpOther(const pa::RoomPlayer& player) {
  SendSetup(&player);
}

void PlayerObject::SendSetup(const pa::RoomPlayer* to) {
  if (!view_) return;
  const ObjectStatus& s = PlayerStatus();
  // SetupRPC reads these by position and type, so both sides must change together. HP is not among
  // them; remote copies learn it from HPChangeRPC.
  const pa::RoomValues args{s.Name, std::int32_t{s.level}, std::int32_t{s.STR}, std::int32_t{s.VIT},
                            std::int32_t{s.ItemID}};
  if (to)
    view_->RPC("SetupRPC", *to, args);
  else
    view_->RPC("SetupRPC", pa::RpcTarget::Others, args);
}

void PlayerObject::SetupRPC(const pa::RoomValues& args) {
  if (isSetUp) return;
  const auto name = pa::RoomArg<std::string>(args, 0);
  const auto level = pa::RoomArg<std::int32_t>(args, 1);
  const auto str = pa::RoomArg<std::int32_t>(args, 2);
  const auto vit = pa::RoomArg<std::int32_t>(args, 3);
  const auto item = pa::RoomArg<std::int32_t>(args, 4);
  // isSetUp is still false here, so a correct call can follow a malformed one. After the first
  // correct call the rest are dropped, because LoadPlayer adds to MoveSpeed and mounts weapons,
  // and a second run would do both again.
  if (!name || !level || !str || !vit || !item) {
    pa::Debug::LogWarning("player: a malformed SetupRPC was ignored");
    return;
  }
  isSetUp = true;
  status->Name = *name;
  status->level = *level;
  status->STR = *str;
  status->VIT = *vit;
  status->ItemID = *item;
  StartRoutine(LoadPlayer());
}

pa::Routine PlayerObject::LoadPlayer() {
  const ItemMasterData* entry = Catalogue(PlayerStatus().ItemID);
  if (!entry) {
    // The look cannot be loaded: the template's own look and speed stay, the plate still shows.
    pa::Debug::LogWarning("player: item " + std::to_string(PlayerStatus().ItemID) +
                          " is not in the catalogue");
  } else {
    // In the hand's space, placed by the weapon template's own local position and rotation.
    auto mount = [](const std::string& path, pa::Transform* hand) {
      if (path.empty() || !hand) return;
      if (pa::Template weapon = pa::Resources::LoadTemplate("Weapon/" + path))
        pa::Object::Instantiate(weapon, hand);
    };
    mount(entry->weaponPath, weaponRight.get());
    mount(entry->weaponPathLeft, weaponLeft.get());
    if (entry->equipNo > 0) {
      const auto sprites =
          pa::Resources::LoadAllSprites(NumberedPath("Player/Textures/chara_", entry->equipNo));
      for (std::size_t slot = 0; slot < equipSprites.size(); ++slot)
        if (pa::SpriteRenderer* renderer = equipSprites[slot].get())
          renderer->SetSprite(SlotSprite(sprites, slot));
    }
    MoveSpeed += entry->speed;
  }
  if (GameManager* game = GameManager::Instance(); game && game->NamePlateManager)
    game->NamePlateManager->AddNamePlate(this);
  co_return;
}

int PlayerObject::State() const {
  return animator ? animator->GetInteger("state") : 0;
}

void PlayerObject::SetState(int value) {
  if (animator) animator->SetInteger("state", value);
}

// Without an animator a motion counts as finished, so no caller waits for it.
float PlayerObject::MotionTime() const {
  return animator ? animator->GetCurrentAnimatorStateInfo(0).normalizedTime : 1;
}

void PlayerObject::Update() {
  if (!Mine()) {
    ReplayAttack();
    return;
  }
  // Only records the wish to attack; LateUpdate starts the motion once the character stands.
  attackID = !dead && (pa::Input::GetMouseButton(0) || bAuto) ? 1 : 0;
}

void PlayerObject::ReplayAttack() {
  if (!animator) return;
  // Looks for a change, not a difference: several attacks between two frames cause one restart.
  const int count = animator->GetInteger(ATTACK_COUNT);
  if (count == lastAttackCount_) return;
  lastAttackCount_ = count;
  // Entering the controller again starts the attack motion from its beginning at the next
  // advance, so its blow fires here too.
  if (State() >= STATE_ATTACK_MIN) animator->SetController(animator->runtimeAnimatorController());
}

void PlayerObject::LateUpdate() {
  if (!Mine()) return;
  const int state = State();
  if (dead) {
    if (state == STATE_DYING || state == STATE_DEAD) {
      if (MotionTime() >= 1) SetState(STATE_DEAD);
    } else {
      // Whatever motion was running is cut short here. STATE_DEAD follows once the dying motion
      // has played through, while deadTime runs from the first dead frame.
      SetState(STATE_DYING);
    }
    deadTime += pa::Time::deltaTime();
    if (deadTime > DEAD_TIME)
      if (GameManager* game = GameManager::Instance()) game->GoDeadScene();
    return;
  }
  // Attacks start only from standing, so with the button held the running motion plays out first,
  // is set back to standing below, and the next attack starts in a later frame.
  if (attackID >= 1 && state == STATE_STAND) {
    SetAttack();
    return;
  }
  if (state >= STATE_ATTACK_MIN && MotionTime() >= 1) SetState(STATE_STAND);
}

// The equipped item's motionID becomes the state. Raising the counter tells remote copies of a new
// attack even when the motionID is the same as before. Weapon experience is given per swing, hit
// or miss.
void PlayerObject::SetAttack() {
  AppManager* app = AppManager::Instance();
  if (!app || !app->PlayerData) return;
  SetState(app->PlayerData->EquipItem().master->motionID);
  if (animator) animator->SetInteger(ATTACK_COUNT, animator->GetInteger(ATTACK_COUNT) + 1);
  if (GameManager* game = GameManager::Instance()) game->AddWeaponExp(2);
}

void PlayerObject::AxisEvent(pa::Vector2 axis) {
  if (dead) return;
  const bool moving = axis.sqrMagnitude() > 0;
  if (moving) bAuto = false;
  // Normalised, so the axis gives the direction and its length does not change the speed.
  const pa::Vector3 direction = pa::Vector3{axis.x, axis.y, 0}.normalized();
  transform()->Translate(direction * MoveSpeed * pa::Time::deltaTime());
  // The art faces left at scale x 1.
  if (axis.x > 0) transform()->SetLocalScale({-1, 1, 1});
  if (axis.x < 0) transform()->SetLocalScale({1, 1, 1});
  const int state = State();
  // A zero axis has to arrive too: it is what takes a walking character back to standing, where
  // attacks can start.
  if (!moving && state == STATE_MOVE) SetState(STATE_STAND);
  if (moving && state == STATE_STAND) SetState(STATE_MOVE);
}

bool PlayerObject::OnHitCollision(Collision& col) {
  GameManager* game = GameManager::Instance();
  const GameManager::Mode mode = game ? game->GameMode : GameManager::Mode::Battle;
  // Players take no damage in Event mode, and in Zonbi mode none from areas with an ownerID of 0
  // or more.
  if (mode == GameManager::Mode::Event) return false;
  if (mode == GameManager::Mode::Zonbi && col.ownerID >= 0) return false;
  // The owner's client decides the hit; this one remembers the blow for the kill's credit.
  if (!Mine() && col.ownerID >= 0 && col.ownerID == LocalActor())
    hitByMeTime_ = pa::Time::realtimeSinceStartup();
  if (col.ownerID == LocalActor() || !Mine() || dead) return false;

  // Defence comes off the attack, but a hit costs at least 1: str 10 against VIT 4 takes 6,
  // against VIT 12 it takes 1.
  int damage = col.str - status->VIT;
  if (damage < 2) damage = 1;
  status->HP -= damage;

  if (mode == GameManager::Mode::Battle) {
    if (PlayerObject* attacker = game ? game->GetPlayerByOwnerID(col.ownerID) : nullptr) {
      // Being hit by a higher level gives experience: an attacker of level 12 gives a level 9
      // player 3. An equal or lower one gives none.
      const int above = attacker->PlayerStatus().level - status->level;
      if (above >= 1) game->AddPlayerExp(above);
    }
    // Death needs a value below zero: a hit of 5 on 5 HP leaves 0 and the character alive.
    if (status->HP < 0) {
      dead = true;
      // Worth the level this character was introduced with: the killer's client checks the
      // reward against that, and levels gained in this fight are not known there.
      const auto killer = pa::services().room ? pa::Room().FindPlayer(col.ownerID) : std::nullopt;
      if (killer && view_) view_->RPC("PlayerExpRPC", *killer, {std::int32_t{status->level * 100}});
    }
    // Sends the new total, not the damage, so a copy ends at the owner's value whatever it held
    // before.
    if (view_) view_->RPC("HPChangeRPC", pa::RpcTarget::Others, {std::int32_t{status->HP}});
  } else if (status->HP < 0) {
    dead = true;
  }
  ShowDamage(damage);
  return true;
}

void PlayerObject::HPChangeRPC(int hp) {
  // The damage number is derived from the two totals: 50 followed by 38 shows 12. A value that
  // stays or rises shows nothing.
  const int difference = status->HP - hp;
  if (difference > 0) ShowDamage(difference);
  status->HP = hp;
  if (hp < 0 && pendingExp_ > 0 && HitByMeLately()) TakeKillCredit();
}

bool PlayerObject::HitByMeLately() const {
  return hitByMeTime_ >= 0 && pa::Time::realtimeSinceStartup() - hitByMeTime_ <= KILL_CREDIT_TIME;
}

// The killed player's client credits its killer; any other player could send the same call, so
// it counts only from a copy the local character has just hit, with that player's own reward,
// once per death. The death report may come before or after it.
void PlayerObject::PlayerExpRPC(int exp) {
  // A level 7 player must announce exactly 700. The level came from another client, so the product
  // is taken in 64 bits: 30,000,000 times 100 would overflow 32.
  const std::int64_t due = static_cast<std::int64_t>(status->level) * 100;
  const bool levelInRange = status->level >= 1 && status->level <= AppManager::PLAYER_MAX_LEVEL;
  if (Mine() || killCredited_ || !HitByMeLately() || !levelInRange || exp != due) {
    pa::Debug::LogWarning("player: a PlayerExpRPC of " + std::to_string(exp) + " from \"" +
                          status->Name + "\" was ignored");
    return;
  }
  pendingExp_ = exp;
  // If the death report is already in, the reward is paid now; otherwise pendingExp_ keeps it for
  // HPChangeRPC.
  if (status->HP < 0) TakeKillCredit();
}

void PlayerObject::TakeKillCredit() {
  // Stays set for the life of this copy, so PlayerExpRPC refuses a second reward from the same
  // character.
  killCredited_ = true;
  const int exp = pendingExp_;
  pendingExp_ = 0;
  if (GameManager* game = GameManager::Instance()) game->AddPlayerExp(exp);
}

void PlayerObject::ShowDamage(int damage) {
  GameManager* game = GameManager::Instance();
  if (!game || !game->ScreenLogManager) return;
  game->ScreenLogManager->AddDamageLog(transform()->position(), damage);
}

void PlayerObject::OnDestroy() {
  // Set only when SetUp found the panel. The panel is looked up again because it may already be
  // gone.
  if (!listening_) return;
  if (CrossPlatformInputManager* panel = CrossPlatformInputManager::Instance())
    panel->Axis.Remove(this, &PlayerObject::AxisEvent);
  listening_ = false;
}
