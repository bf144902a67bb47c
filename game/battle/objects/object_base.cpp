#include "game/battle/objects/object_base.h"

#include <algorithm>

#include "game/battle/objects/i_collision_hit.h"

namespace {

struct Entry {
  ObjectBase* body;
  ICollisionHit* hit;  // null until asked, or for one that takes no hits
  bool known;          // whether `hit` has been looked up
};

// Every live ObjectBase, in creation order. Whether one takes hits is looked up once it is
// built (inside the constructor it is only an ObjectBase yet).
std::vector<Entry>& Live() {
  // Never destroyed: objects a program still holds at exit unlist themselves after statics go.
  static auto* live = new std::vector<Entry>();
  return *live;
}

}  // namespace

ObjectBase::ObjectBase() : status(std::make_shared<ObjectStatus>()) {
  Live().push_back({this, nullptr, false});
}

ObjectBase::~ObjectBase() {
  auto& live = Live();
  const auto it =
      std::find_if(live.begin(), live.end(), [this](const Entry& e) { return e.body == this; });
  if (it != live.end()) live.erase(it);
}

void ObjectBase::CollectHitTargets(std::vector<HitTarget>& out) {
  out.clear();
  for (Entry& e : Live()) {
    if (!e.known) {
      e.hit = dynamic_cast<ICollisionHit*>(e.body);
      e.known = true;
    }
    if (!e.hit) continue;
    const pa::GameObject* object = e.body->gameObject();
    if (object && object->activeInHierarchy()) out.push_back({e.body, e.hit});
  }
}
