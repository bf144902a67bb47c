/*
 * Checks hit areas by building small scenes, stepping the runtime a frame or a span of time, and
 * reading what was offered to the targets and what is left of the areas. Areas come in two ways:
 * set field by field through the fixture, to test one rule at a time, or through an attacker's
 * SetCollision, to test what each attack type sets up. An area ends by itself during a step, so
 * tests that outlive one watch it through a handle. Destroyed objects leave at the end of a frame,
 * which is why cases sharing a scene step or clear it before the next begins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/runtime.h"
#include "game/battle/objects/collision.h"
#include "game/battle/objects/create_collision.h"
#include "game/battle/objects/i_collision_hit.h"
#include "game/battle/objects/object_base.h"
#include "platform/access/network_view_access.h"
#include "platform/engine.h"
#include "platform/room.h"

namespace {

// A fighting object that counts the hits offered to it and takes them when `takes`.
class Target : public ObjectBase, public ICollisionHit {
 public:
  bool takes = true;
  // Refused hits are recorded too, so the size is the number of offers, not of hits taken.
  std::vector<int> owners;    // owner id of every hit offered
  std::vector<int> hitsLeft;  // the area's hits left at every offer
  // Both lists are written before the answer is given, so hitNum is read before this hit can be
  // taken off it. A false answer leaves the area's count as it was.
  bool OnHitCollision(Collision& col) override {
    owners.push_back(col.ownerID);
    hitsLeft.push_back(col.hitNum);
    return takes;
  }
};

// An object with a status but no hit rules, as field objects are.
class Bystander : public ObjectBase {};

class CollisionTest : public ::testing::Test {
 protected:
  Target* AddTarget(pa::Vector3 at) {
    pa::GameObject* o = pa::GameObject::Create("Target");
    o->transform()->SetPosition(at);
    return o->AddComponent<Target>();
  }
  // With damageTime left at 0 an area is gone after its first check even when it hits nothing;
  // tests that need several frames pass a time.
  Collision* AddArea(pa::Vector3 at, float radius, int hitNum, float damageTime = 0) {
    pa::GameObject* o = pa::GameObject::Create("Collision");
    o->transform()->SetPosition(at);
    auto* c = o->AddComponent<Collision>();
    c->radius = radius;
    c->hitNum = hitNum;
    c->damageTime = damageTime;
    return c;
  }
  // An attacker at the origin facing left (scale x 1) or right (-1), owned by actor 3.
  CreateCollision* AddAttacker(float facing = 1, int strength = 12) {
    pa::GameObject* o = pa::GameObject::Create("Attacker");
    // The 3 given here as owner is what comes back as ownerID in the areas this attacker creates.
    pa::NetworkViewAccess::SetIdentity(*o->AddComponent<pa::NetworkView>(), 0, 3, 3);
    o->transform()->SetLocalScale({facing, 1, 1});
    // Strength has to be in the status before SetCollision is called, because the new area takes
    // it over at that moment.
    o->AddComponent<Bystander>()->Status()->STR = strength;
    return o->AddComponent<CreateCollision>();
  }
  static std::vector<Collision*> Areas() { return pa::Object::FindObjectsOfType<Collision>(); }

  pa::Runtime runtime;
};

TEST_F(CollisionTest, ReachIsTheRadiusPlusTheTargetsBodyRadius) {
  struct Case {
    float distance;
    bool hits;
  };
  // The area's 0.3 and the target's body radius of 0.2 make a reach of 0.5. Exactly 0.5 still
  // hits, 0.51 misses, and 0 shows that a shared position is no special case.
  for (const Case c : {Case{0.5f, true}, Case{0.51f, false}, Case{0.0f, true}}) {
    Target* t = AddTarget({c.distance, 0, 0});
    AddArea({0, 0, 0}, 0.3f, 1);
    runtime.Step();
    EXPECT_EQ(t->owners.size(), c.hits ? 1u : 0u) << "distance " << c.distance;
    pa::Object::Destroy(t->gameObject());
    // Lets the destroyed target and the used area go. If the area of the 0.51 miss were still
    // alive, the target at 0 would be offered two hits and the last case would fail.
    runtime.StepFrames(2);
  }
}

TEST_F(CollisionTest, OneFrameHitsEveryTargetInReachEvenPastItsHitCount) {
  Target* a = AddTarget({0.1f, 0, 0});
  Target* b = AddTarget({-0.1f, 0, 0});
  // Has a status but cannot take a hit, so the area has to pass over it without counting an offer.
  pa::GameObject::Create("Field")->AddComponent<Bystander>();
  Collision* area = AddArea({0, 0, 0}, 0.3f, 1);
  // The area is destroyed during the step, after which the raw pointer must not be used; the
  // handle reads null instead.
  pa::Handle<Collision> alive(area);
  runtime.Step();
  EXPECT_EQ(a->owners.size(), 1u);
  EXPECT_EQ(b->owners.size(), 1u);
  // The second offer came with no hit left.
  EXPECT_EQ(std::min(a->hitsLeft.at(0), b->hitsLeft.at(0)), 0);
  EXPECT_FALSE(alive.get());  // destroyed at the end of that frame
}

TEST_F(CollisionTest, AnAreaOffersHitsToTheTargetsASearchOfTheSceneWouldFind) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*before)(Target&);  // done to the target before the area's frame
    bool offered;
  };
  const Case cases[] = {
      {"on an active object", [](Target&) {}, true},
      {"its object inactive", [](Target& t) { t.gameObject()->SetActive(false); }, false},
      {"its parent inactive",
       [](Target& t) {
         pa::GameObject* parent = pa::GameObject::Create("Parent");
         t.transform()->SetParent(parent->transform());
         // The target's own active flag stays on; only the parent above it is switched off, and
         // that alone must hide it from both lists.
         parent->SetActive(false);
       },
       false},
      {"its component disabled", [](Target& t) { t.SetEnabled(false); }, true},
      {"destroyed, until the frame ends", [](Target& t) { pa::Object::Destroy(t.gameObject()); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Target* t = AddTarget({0, 0, 0});
    AddTarget({5, 0, 0});  // out of reach, never offered
    // The change comes before the search, the collected list and the step, so all three are asked
    // about the same state and must agree.
    c.before(*t);
    const std::vector<ObjectBase*> found = pa::Object::FindObjectsOfType<ObjectBase>();
    EXPECT_EQ(std::count(found.begin(), found.end(), t), c.offered ? 1 : 0);
    std::vector<ObjectBase::HitTarget> targets;
    ObjectBase::CollectHitTargets(targets);
    EXPECT_EQ(std::count_if(targets.begin(), targets.end(),
                            [t](const ObjectBase::HitTarget& h) { return h.body == t; }),
              c.offered ? 1 : 0);
    // An area of one hit that would last a second is used up only by a hit taken.
    pa::Handle<Collision> area(AddArea({0, 0, 0}, 0.3f, 1, 1.0f));
    runtime.Step();
    // An offered hit is taken and brings the count from 1 to 0, which ends the area at once.
    // Without an offer, one frame is far short of its second and it is still there.
    EXPECT_EQ(area.get() == nullptr, c.offered);
    // Removes the far target, the inactive objects and an area that may have survived; any of them
    // would otherwise count in the next case or in the empty list expected at the end.
    runtime.Clear();
  }
  // Destroyed targets leave the list with their objects.
  Target* gone = AddTarget({0, 0, 0});
  pa::Object::Destroy(gone->gameObject());
  runtime.Step();
  std::vector<ObjectBase::HitTarget> targets;
  ObjectBase::CollectHitTargets(targets);
  EXPECT_TRUE(targets.empty());
}

TEST_F(CollisionTest, ATargetThatRefusesDoesNotUseUpAHit) {
  Target* t = AddTarget({0, 0, 0});
  t->takes = false;
  // Lives for a second, so it is still there to be read after three frames.
  Collision* area = AddArea({0, 0, 0}, 0.3f, 2, 1.0f);
  runtime.StepFrames(3);
  EXPECT_EQ(t->owners.size(), 3u);  // offered again every frame
  EXPECT_EQ(area->hitNum, 2);
}

TEST_F(CollisionTest, AWaitingAreaNeitherMovesNorHits) {
  Target* t = AddTarget({0, 0, 0});
  Collision* area = AddArea({0, 0, 0}, 0.3f, 1);
  area->delayTime = 0.5f;
  // The step is small enough to keep the target within the reach of 0.5 when the wait ends, so the
  // last check depends on the delay and not on the flight.
  area->move = {0.01f, 0};
  runtime.StepSeconds(0.4);
  EXPECT_TRUE(t->owners.empty());
  EXPECT_EQ(area->transform()->position().x, 0);
  runtime.StepSeconds(0.2);
  EXPECT_EQ(t->owners.size(), 1u);
}

// What each attack type creates, from an attacker at the origin facing right.
TEST_F(CollisionTest, EachTypeCreatesItsAreasAlongTheFacing) {
  struct Case {
    int type;
    std::size_t areas;
    pa::Vector3 start;
    // Type 1 is the case whose area carries -1 and not the attacker's 3.
    int owner;
    int hitNum;
    float radius, delayTime, damageTime;
    pa::Vector2 move;  // of the last area
    bool follows;
    const char* effect;
  };
  const Case cases[] = {
      {0, 1, {0.2f, 0}, 3, 1, 0.3f, 0, 0, {0, 0}, false, ""},
      {1, 1, {0.2f, 0}, -1, 1, 0.8f, 0, 0, {0, 0}, false, ""},
      {2, 3, {0.2f, 0}, 3, 1, 0.1f, 0, 1.2f, {0.1f, 0}, false, ""},
      {3, 1, {0.5f, 0}, 3, 1, 0.6f, 0, 0.5f, {0, 0}, false, ""},
      {4, 3, {0.2f, 0}, 3, 1, 0.2f, 0, 1.2f, {0.2f, 0}, false, ""},
      {5, 1, {0, 0.2f}, 3, 100, 0.5f, 0, 1.5f, {0, 0}, false, ""},
      {6, 1, {0, 0.2f}, 3, 10, 0.5f, 0, 1.0f, {0, 0}, true, ""},
      {7, 1, {0.2f, 0}, 3, 2, 0.4f, 0, 1.2f, {0.2f, 0}, false, ""},
      {8, 1, {0.05f, 0}, 3, 2, 0.6f, 0, 2.0f, {0.04f, 0}, false, ""},
      {100, 1, {0.2f, 0}, 3, 1, 1.2f, 1.0f, 0, {0, 0}, false, "effect/effect_0002"},
      {9, 0, {}, 0, 0, 0, 0, 0, {0, 0}, false, ""},
      {-1, 0, {}, 0, 0, 0, 0, 0, {0, 0}, false, ""},
  };
  CreateCollision* attacker = AddAttacker(-1, 70000);
  for (const Case& c : cases) {
    attacker->SetCollision(c.type);
    // Read before any frame runs, so positions, times and hit counts are still those SetCollision
    // gave.
    const auto areas = Areas();
    ASSERT_EQ(areas.size(), c.areas) << "type " << c.type;
    for (Collision* a : areas) {
      SCOPED_TRACE("type " + std::to_string(c.type));
      const pa::Vector3 p = a->transform()->position();
      EXPECT_NEAR(p.x, c.start.x, 1e-6);
      EXPECT_NEAR(p.y, c.start.y, 1e-6);
      EXPECT_EQ(a->ownerID, c.owner);
      EXPECT_EQ(a->hitNum, c.hitNum);
      EXPECT_FLOAT_EQ(a->radius, c.radius);
      EXPECT_FLOAT_EQ(a->delayTime, c.delayTime);
      EXPECT_FLOAT_EQ(a->damageTime, c.damageTime);
      // The area keeps strength in 16 bits: 70000 - 65536 leaves 4464.
      EXPECT_EQ(a->str, static_cast<std::int16_t>(70000));
      EXPECT_EQ(a->ownerObj.get() == attacker->transform(), c.follows);
      EXPECT_EQ(a->effect, c.effect);
    }
    // Types 9 and -1 create nothing, and back() on an empty vector is undefined.
    if (!areas.empty()) {
      EXPECT_FLOAT_EQ(areas.back()->move.x, c.move.x);
    }
    for (Collision* a : areas)
      pa::Object::Destroy(a->gameObject());
    runtime.Step();
  }
}

TEST_F(CollisionTest, FacingLeftPutsTheAreaToTheLeft) {
  AddAttacker(1)->SetCollision(3);
  ASSERT_EQ(Areas().size(), 1u);
  // The forward offset is multiplied by the negated x scale: 0.5 at scale 1 gives -0.5.
  EXPECT_NEAR(Areas()[0]->transform()->position().x, -0.5f, 1e-6);
}

TEST_F(CollisionTest, ThreeProjectilesSinkRiseAndFlyStraight) {
  AddAttacker(1)->SetCollision(4);
  const auto areas = Areas();
  ASSERT_EQ(areas.size(), 3u);
  // The three are told apart by order of creation. Facing left turns the 0.2 along x negative for
  // all of them, while y differs.
  EXPECT_EQ(areas[0]->move, (pa::Vector2{-0.2f, -0.02f}));
  EXPECT_EQ(areas[1]->move, (pa::Vector2{-0.2f, 0.02f}));
  EXPECT_EQ(areas[2]->move, (pa::Vector2{-0.2f, 0}));
}

TEST_F(CollisionTest, AProjectileEndsWithItsTimeOrItsLastHit) {
  AddAttacker(-1)->SetCollision(7);
  pa::Handle<Collision> flying(Areas().at(0));
  runtime.StepSeconds(1.1);
  ASSERT_TRUE(flying.get());
  runtime.StepSeconds(0.2);
  EXPECT_FALSE(flying.get());

  // Two targets in its path, met in two frames: gone at the second.
  AddTarget({0.6f, 0, 0});
  AddTarget({1.6f, 0, 0});
  AddAttacker(-1)->SetCollision(7);
  pa::Handle<Collision> hitting(Areas().at(0));
  int frames = 0;
  // The cap of 36 makes an area that does not end fail the checks below instead of looping
  // forever.
  while (hitting.get() && frames < 36) {
    runtime.Step();
    ++frames;
  }
  EXPECT_FALSE(hitting.get());
  EXPECT_LT(frames, 10);  // 0.2 a frame reaches 1.6 in the 8th frame, long before 1.2 s
}

TEST_F(CollisionTest, AWhirlFollowsItsAttackerAndStaysWhenTheAttackerGoes) {
  CreateCollision* attacker = AddAttacker();
  attacker->SetCollision(6);
  Collision* whirl = Areas().at(0);
  pa::Handle<Collision> alive(whirl);
  attacker->transform()->SetPosition({2, 1, 0});
  runtime.Step();
  // Following puts the whirl exactly on the attacker; the 0.2 it started above it is not kept.
  EXPECT_EQ(whirl->transform()->position(), (pa::Vector3{2, 1, 0}));
  pa::Object::Destroy(attacker->gameObject());
  runtime.StepSeconds(0.5);
  ASSERT_TRUE(alive.get()) << "the whirl went with its attacker";
  EXPECT_EQ(whirl->transform()->position(), (pa::Vector3{2, 1, 0}));
  Target* t = AddTarget({2, 1, 0});  // a target in reach uses up its hits in a few frames
  runtime.Step();
  EXPECT_FALSE(t->owners.empty());
  runtime.StepSeconds(0.6);
  EXPECT_FALSE(alive.get());
}

TEST_F(CollisionTest, TheBlastWaitsASecondThenChecksOnceAndShowsItsEffectOnce) {
  int shown = 0;
  // The lambda refers to a local, so the registration is replaced before the test returns.
  pa::Resources::RegisterTemplate("effect/effect_0002", [&shown](pa::GameObject&) { ++shown; });
  Target* near = AddTarget({-1.3f, 0, 0});  // within 1.2 + 0.2 of the area at -0.2
  AddAttacker(1)->SetCollision(100);
  runtime.StepSeconds(0.9);
  EXPECT_TRUE(near->owners.empty());
  runtime.StepSeconds(0.3);
  // One entry means one check: the blast has a damageTime of 0 and does not come back for a second
  // frame.
  EXPECT_EQ(near->owners, std::vector<int>{3});
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(Areas().empty());
  pa::Resources::RegisterTemplate("effect/effect_0002", {});
}

TEST_F(CollisionTest, AnEffectRidesOnItsAreaAndAMissingOneLeavesTheAreaWorking) {
  pa::Resources::RegisterTemplate("effect/effect_0006", [](pa::GameObject&) {});
  AddAttacker(-1)->SetCollision(7);
  Collision* area = Areas().at(0);
  ASSERT_EQ(area->transform()->childCount(), 1);
  // The effect is a child at local zero as soon as the area exists, so it moves with it and needs
  // no position of its own.
  EXPECT_EQ(area->transform()->GetChild(0)->localPosition(), pa::Vector3{});
  // The first projectile would otherwise fly on into the target placed below and add its own
  // offer.
  for (Collision* a : Areas())
    pa::Object::Destroy(a->gameObject());
  runtime.Step();

  Target* t = AddTarget({0.2f, 0, 0});
  AddAttacker(-1)->SetCollision(8);  // effect_0007 is not registered here
  EXPECT_EQ(Areas().at(0)->transform()->childCount(), 0);
  runtime.Step();
  EXPECT_EQ(t->owners.size(), 1u);
}

}  // namespace
