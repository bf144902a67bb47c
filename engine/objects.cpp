// Game objects and components: creation, activation, the lifecycle calls and destruction.

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

#include <spdlog/spdlog.h>

#include "engine/world.h"

namespace pa {

using A = ComponentAccess;

// Yields the dynamic type's readable name for logs: pa::Animator becomes "Animator". If demangling
// fails, the mangled name is used instead. The buffer from __cxa_demangle is malloc'd, hence
// std::free, which also accepts null.
std::string TypeName(const Component& c) {
  const char* mangled = typeid(c).name();
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && plain ? plain : mangled;
  std::free(plain);
  if (name.rfind("pa::", 0) == 0) name.erase(0, 4);
  return name;
}

void ReportCallbackFailure(const char* what, const Component* c, const char* error) {
  if (!c) {
    spdlog::error("engine: {} failed: {}", what, error);
    return;
  }
  spdlog::error("engine: {} of {} on \"{}\" failed: {}", what, TypeName(*c),
                c->gameObject() ? c->gameObject()->name() : "", error);
}

// Needs an attached component, since gameObject() is dereferenced without a test.
bool Runnable(const Component* c) {
  return c->enabled() && c->gameObject()->activeInHierarchy() &&
         !A::Destroying(const_cast<Component&>(*c));
}

// The run flag is a cached copy of Started, OnEnabled and not Destroying, so call this after
// changing one of them or the flag goes stale. The slot must still hold this component, because
// Unlist may have cleared it.
void RefreshRunFlag(Component* c) {
  if (!A::FrameCallbacks(*c)) return;
  World& w = TheWorld();
  const std::uint32_t i = A::RunIndex(*c);
  if (i < w.behaviours.size() && w.behaviours[i] == c)
    w.runFlags[i] = A::Started(*c) && A::OnEnabled(*c) && !A::Destroying(*c);
}

// StartQueued keeps a component that is switched off and on again before its start from entering
// pendingStart twice.
static void QueueStart(Component* c) {
  if (!A::FrameCallbacks(*c) || A::Started(*c) || A::StartQueued(*c)) return;
  A::StartQueued(*c) = true;
  TheWorld().pendingStart.push_back(c);
}

// State is updated before OnEnable runs, so a callback that re-enters here returns at once, and
// one that disables its own component gets a matching OnDisable.
void EnableComponent(Component* c) {
  if (A::OnEnabled(*c) || A::Destroying(*c)) return;
  A::OnEnabled(*c) = true;
  RefreshRunFlag(c);
  QueueStart(c);
  Guarded("OnEnable", c, [&] { c->OnEnable(); });
}

void DisableComponent(Component* c) {
  if (!A::OnEnabled(*c)) return;
  A::OnEnabled(*c) = false;
  RefreshRunFlag(c);
  Guarded("OnDisable", c, [&] { c->OnDisable(); });
}

// Awoken is set before the call, so Awake runs at most once even if it leads back here. Awake may
// disable the component, deactivate its object or destroy it, so all of that is tested again
// before enabling.
static void WakeComponent(Component* c) {
  Handle<Component> alive(c);
  if (!A::Awoken(*c)) {
    A::Awoken(*c) = true;
    Guarded("Awake", c, [&] { c->Awake(); });
  }
  if (alive && c->enabled() && c->gameObject()->activeInHierarchy()) EnableComponent(c);
}

// Wakes an object's own components before its children. The loops use an index and read the size
// each time because callbacks may add components or children, which would invalidate iterators.
void WakeObject(GameObject* object) {
  if (!object->activeInHierarchy()) return;
  Handle<GameObject> alive(object);
  auto& comps = A::Components(*object);
  for (std::size_t i = 0; i < comps.size() && alive && object->activeInHierarchy(); ++i)
    WakeComponent(comps[i].get());
  if (!alive) return;
  Transform* t = object->transform();
  for (std::size_t i = 0; i < A::Children(*t).size(); ++i)
    WakeObject(A::Children(*t)[i]->gameObject());
}

void ApplyActive(GameObject* object, bool parentActive) {
  const bool now = parentActive && object->activeSelf();
  // An unchanged effective state ends the descent, since nothing below can change either.
  // Switching on a parent whose child has activeSelf false gives that child now == false, as
  // before, so its subtree stays asleep.
  if (now == object->activeInHierarchy()) return;
  A::ActiveInHierarchy(*object) = now;
  auto& comps = A::Components(*object);
  Handle<GameObject> alive(object);
  if (now) {
    World& w = TheWorld();
    // Inside a build the whole tree wakes once the builder returns.
    if (w.buildDepth == 0)
      for (std::size_t i = 0; i < comps.size() && alive && object->activeInHierarchy(); ++i)
        WakeComponent(comps[i].get());
  } else {
    for (std::size_t i = 0; i < comps.size() && alive; ++i) {
      Component* c = comps[i].get();
      // Routines stop when the object is deactivated or the component destroyed. SetEnabled(false)
      // goes straight to DisableComponent and does not stop them.
      StopRoutinesOf(c);
      DisableComponent(c);
    }
  }
  if (!alive) return;
  // The children get the state as it is now, not the value of `now`, because a callback above may
  // have called SetActive on this object again.
  auto& children = A::Children(*object->transform());
  for (std::size_t i = 0; i < children.size(); ++i)
    ApplyActive(children[i]->gameObject(), object->activeInHierarchy());
}

// Under an inactive parent only activeSelf_ changes: ApplyActive computes false, finds no
// difference and runs no callback. The stored value takes effect when the parent is activated.
void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Transform* p = transform_->parent();
  ApplyActive(this, p ? p->gameObject()->activeInHierarchy() : true);
}

bool GameObject::IsDoomed(const Component* c) {
  return A::Destroying(const_cast<Component&>(*c));
}

// Takes ownership of the component. A second transform is refused with null, and the rejected
// component is freed on return.
Component* detail::AttachComponent(GameObject* owner, std::unique_ptr<Component> component) {
  World& w = TheWorld();
  Component* c = component.get();
  if (auto* t = dynamic_cast<Transform*>(c); t && A::TransformOf(*owner)) {
    spdlog::error("engine: \"{}\" already has a transform", owner->name());
    return nullptr;
  }
  A::Owner(*c) = owner;
  A::Order(*c) = w.nextOrder++;
  // The stored index lets Unlist find the slot without a search; CompactLists renumbers it when
  // slots move.
  A::ListIndex(*c) = static_cast<std::uint32_t>(w.components.size());
  w.components.push_back(c);
  // behaviours and runFlags are parallel arrays and must grow together. The flag starts at 0 until
  // RefreshRunFlag sees the component both started and enabled.
  if (A::FrameCallbacks(*c)) {
    A::RunIndex(*c) = static_cast<std::uint32_t>(w.behaviours.size());
    w.behaviours.push_back(c);
    w.runFlags.push_back(0);
  }
  A::Components(*owner).push_back(std::move(component));
  if (auto* a = dynamic_cast<Animator*>(c)) w.animators.push_back(a);
  if (auto* cv = dynamic_cast<Canvas*>(c)) w.canvases.push_back(cv);
  // Waking comes last because Awake and OnEnable run user code that may look the component up, so
  // the owner's list and the world's lists must already hold it.
  if (w.buildDepth == 0 && owner->activeInHierarchy()) WakeComponent(c);
  return c;
}

// Installs the transform directly instead of through AttachComponent, marked awake and enabled so
// that no wake callbacks run for it. A child takes its scene and effective activity from its
// parent; a root joins the target scene and, during a build, is also noted in builtRoots.
static GameObject* NewGameObject(std::string name, Transform* parent, bool ui) {
  World& w = TheWorld();
  GameObject* o = A::NewObject();
  A::Name(*o) = std::move(name);
  std::unique_ptr<Transform> t =
      ui ? std::make_unique<RectTransform>() : std::make_unique<Transform>();
  Transform* tp = t.get();
  A::Owner(*tp) = o;
  A::Order(*tp) = w.nextOrder++;
  A::ListIndex(*tp) = static_cast<std::uint32_t>(w.components.size());
  w.components.push_back(tp);
  A::Awoken(*tp) = true;
  A::OnEnabled(*tp) = true;
  A::TransformOf(*o) = tp;
  A::Components(*o).push_back(std::move(t));
  if (parent) {
    A::Parent(*tp) = parent;
    A::Children(*parent).push_back(tp);
    A::SceneOf(*o) = A::SceneOf(*parent->gameObject());
    A::ActiveInHierarchy(*o) = parent->gameObject()->activeInHierarchy();
  } else {
    AddRoot(o, w.TargetScene().id);
    if (w.buildDepth > 0) w.builtRoots.push_back(o);
  }
  return o;
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  return NewGameObject(std::move(name), parent, false);
}
GameObject* GameObject::CreateUI(std::string name, Transform* parent) {
  return NewGameObject(std::move(name), parent, true);
}

GameObject::~GameObject() = default;
Component::~Component() = default;

const std::string& Component::name() const {
  static const std::string none;
  return gameObject_ ? gameObject_->name() : none;
}

// Before Awake only the flag is stored, and WakeComponent reads it afterwards. Enabling under an
// inactive object likewise waits until the object is activated.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!gameObject_ || !A::Awoken(*this)) return;
  if (enabled && gameObject_->activeInHierarchy())
    EnableComponent(this);
  else if (!enabled)
    DisableComponent(this);
}

bool Component::isActiveAndEnabled() const {
  return gameObject_ && enabled_ && gameObject_->activeInHierarchy();
}

// Registering a name twice keeps both handlers, but SendMessage calls just the first match on each
// component.
void Component::RegisterMessage(std::string method, std::function<void(int)> handler) {
  if (!messages_)
    messages_ = std::make_unique<std::vector<std::pair<std::string, std::function<void(int)>>>>();
  messages_->emplace_back(std::move(method), std::move(handler));
}

// Returns true if a handler was found, whether or not it succeeded. Inactive objects and disabled
// components receive messages too.
bool GameObject::SendMessage(std::string_view method, int argument) {
  bool any = false;
  Handle<GameObject> alive(this);
  for (std::size_t i = 0; alive && i < components_.size(); ++i) {
    Component* c = components_[i].get();
    auto& messages = A::Messages(*c);
    if (!messages || A::Destroying(*c)) continue;
    for (std::size_t m = 0; m < messages->size(); ++m) {
      if ((*messages)[m].first != method) continue;
      any = true;
      // Copied because the handler may register further messages, and a growing vector would move
      // the function while it runs.
      auto handler = (*messages)[m].second;
      Guarded("message", c, [&] { handler(argument); });
      break;
    }
  }
  return any;
}

Scene GameObject::scene() const {
  return Scene(scene_);
}

// Visits components on active objects, including disabled ones, until the visitor returns false.
// Null slots are those Unlist has cleared and CompactLists has not yet removed.
void detail::ForEachLiveComponent(ComponentVisitor visit, void* context) {
  World* w = TheWorldOrNull();
  if (!w) return;
  for (std::size_t i = 0; i < w->components.size(); ++i) {
    Component* c = w->components[i];
    if (!c || A::Destroying(*c) || !c->gameObject()->activeInHierarchy()) continue;
    if (!visit(c, context)) return;
  }
}

// False means the visitor asked to stop and is passed up through every level. A skipped inactive
// object returns true, so its subtree is left out but its siblings are still visited.
static bool VisitBelow(const GameObject* o, bool children, bool includeInactive,
                       detail::ComponentVisitor visit, void* context) {
  if (!includeInactive && !o->activeInHierarchy()) return true;
  for (std::size_t i = 0; i < o->componentCount(); ++i) {
    Component* c = o->GetComponentAt(i);
    if (A::Destroying(*c)) continue;
    if (!visit(c, context)) return false;
  }
  if (!children) return true;
  Transform* t = o->transform();
  for (int i = 0; i < t->childCount(); ++i)
    if (!VisitBelow(t->GetChild(i)->gameObject(), true, includeInactive, visit, context))
      return false;
  return true;
}

void detail::ForEachComponentBelow(const GameObject* root, bool children, bool includeInactive,
                                   ComponentVisitor visit, void* context) {
  VisitBelow(root, children, includeInactive, visit, context);
}

// For "/Canvas/Panel" the leading slash is dropped, "Canvas" is matched against scene roots and
// "Panel" goes to Transform::Find. If the result is missing or inactive, the search goes on to the
// next root of the same name.
GameObject* GameObject::Find(std::string_view path) {
  World* w = TheWorldOrNull();
  if (!w || path.empty()) return nullptr;
  if (path.front() == '/') path.remove_prefix(1);
  const auto slash = path.find('/');
  const std::string_view rootName = path.substr(0, slash);
  for (const SceneRecord& s : w->scenes) {
    for (GameObject* root : s.roots) {
      if (root->name() != rootName || A::Destroying(*root)) continue;
      GameObject* found = root;
      if (slash != std::string_view::npos) {
        Transform* t = root->transform()->Find(path.substr(slash + 1));
        found = t ? t->gameObject() : nullptr;
      }
      if (found && found->activeInHierarchy()) return found;
    }
  }
  return nullptr;
}

// --- destruction ---------------------------------------------------------------------------

void Object::Destroy(Object* object, float delaySeconds) {
  if (!object) return;
  World& w = TheWorld();
  if (auto* t = dynamic_cast<Transform*>(object)) {
    spdlog::error("engine: a transform cannot be destroyed (\"{}\"); destroy its object",
                  t->gameObject() ? t->gameObject()->name() : "");
    return;
  }
  // Nothing is destroyed here; ProcessDestroyQueue does it once the time is reached. A delay of 2
  // at time 10 falls due at 12, and a negative delay counts as 0.
  w.destroyQueue.push_back({Handle<Object>(object), w.time + std::max(0.0f, delaySeconds)});
}

// Slots are set to null, not erased, so the indices held by other components and by running loops
// stay correct until CompactLists.
static void Unlist(Component* c) {
  World& w = TheWorld();
  const std::uint32_t i = A::ListIndex(*c);
  if (i < w.components.size() && w.components[i] == c) {
    w.components[i] = nullptr;
    w.componentsDirty = true;
  }
  const std::uint32_t r = A::RunIndex(*c);
  if (A::FrameCallbacks(*c) && r < w.behaviours.size() && w.behaviours[r] == c) {
    w.behaviours[r] = nullptr;
    w.runFlags[r] = 0;
  }
  std::replace(w.pendingStart.begin(), w.pendingStart.end(), c, static_cast<Component*>(nullptr));
  if (auto* a = dynamic_cast<Animator*>(c)) std::erase(w.animators, a);
  if (auto* cv = dynamic_cast<Canvas*>(c)) std::erase(w.canvases, cv);
}

// Lists parents before their children; DestroyObjectNow relies on this order.
static void Mark(GameObject* o, std::vector<GameObject*>& out) {
  A::Destroying(*o) = true;
  out.push_back(o);
  for (Transform* child : A::Children(*o->transform()))
    Mark(child->gameObject(), out);
}

// Works in full passes over the tree: every OnDisable, then every OnDestroy, then the freeing. A
// callback can therefore still reach other components of the doomed tree, as none has been freed
// yet.
void DestroyObjectNow(GameObject* object) {
  if (A::Destroying(*object)) return;
  std::vector<GameObject*> doomed;
  Mark(object, doomed);
  // Take the tree out of the world first, so callbacks below see it gone.
  if (Transform* p = object->transform()->parent())
    std::erase(A::Children(*p), object->transform());
  else
    RemoveRoot(object);
  for (GameObject* o : doomed)
    for (auto& c : A::Components(*o)) {
      StopRoutinesOf(c.get());
      DisableComponent(c.get());
    }
  for (GameObject* o : doomed)
    for (auto& c : A::Components(*o)) {
      A::Destroying(*c) = true;
      RefreshRunFlag(c.get());
      // A component that never had Awake gets no OnDestroy. Transforms are marked awake at
      // creation, so they are excluded by name.
      if (A::Awoken(*c) && c.get() != o->transform())
        Guarded("OnDestroy", c.get(), [&] { c->OnDestroy(); });
    }
  World& w = TheWorld();
  if (Component* f = w.focusedField.get(); f && A::Destroying(*f)) w.focusedField = nullptr;
  // Reverse order frees children before parents: root, A, A1, B is freed as B, A1, A, root.
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
    GameObject* o = *it;
    auto& comps = A::Components(*o);
    for (auto& c : comps)
      Unlist(c.get());
    // Components go last-added first, the transform last of all.
    while (!comps.empty())
      comps.pop_back();
    delete o;
  }
}

void DestroyComponentNow(Component* c) {
  if (A::Destroying(*c)) return;
  StopRoutinesOf(c);
  DisableComponent(c);
  A::Destroying(*c) = true;
  RefreshRunFlag(c);
  if (A::Awoken(*c)) Guarded("OnDestroy", c, [&] { c->OnDestroy(); });
  // Must come before the erase below, which frees the component, because Unlist reads its indices
  // and type.
  Unlist(c);
  auto& comps = A::Components(*c->gameObject());
  std::erase_if(comps, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
}

// Up to 64 rounds run, so callbacks that keep queueing new destructions cannot hang the frame;
// what is left waits for the next call.
void ProcessDestroyQueue() {
  World& w = TheWorld();
  // Callbacks may queue more; those due now go in this same pass.
  for (int guard = 0; guard < 64 && !w.destroyQueue.empty(); ++guard) {
    std::vector<PendingDestroy> due;
    std::vector<PendingDestroy> later;
    // The queue is split and replaced before any callback runs, since Destroy appends to it. The
    // small tolerance keeps rounding in the summed time from delaying an entry by a frame.
    for (auto& d : w.destroyQueue)
      (d.due <= w.time + 1e-6 ? due : later).push_back(d);
    w.destroyQueue = std::move(later);
    if (due.empty()) return;
    for (auto& d : due) {
      Object* o = d.target.get();
      // The target may already be gone, for example destroyed with its parent earlier in this
      // round.
      if (!o) continue;
      if (auto* go = dynamic_cast<GameObject*>(o))
        DestroyObjectNow(go);
      else if (auto* c = dynamic_cast<Component*>(o))
        DestroyComponentNow(c);
    }
  }
}

// Closes the gaps while keeping order: behaviours [a, null, b] become [a, b], their flags move
// along, and b's RunIndex goes from 2 to 1. Do not call it while a loop is walking these lists by
// index.
void CompactLists() {
  World& w = TheWorld();
  if (w.componentsDirty) {
    std::erase(w.components, static_cast<Component*>(nullptr));
    for (std::size_t i = 0; i < w.components.size(); ++i)
      A::ListIndex(*w.components[i]) = static_cast<std::uint32_t>(i);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < w.behaviours.size(); ++i) {
      Component* c = w.behaviours[i];
      if (!c) continue;
      w.behaviours[kept] = c;
      w.runFlags[kept] = w.runFlags[i];
      A::RunIndex(*c) = static_cast<std::uint32_t>(kept);
      ++kept;
    }
    w.behaviours.resize(kept);
    w.runFlags.resize(kept);
    w.componentsDirty = false;
  }
}

// --- scene membership ----------------------------------------------------------------------

void SetSceneOfSubtree(GameObject* object, int scene) {
  // Each object stores its own scene id, so a move has to rewrite the whole subtree.
  A::SceneOf(*object) = scene;
  for (Transform* child : A::Children(*object->transform()))
    SetSceneOfSubtree(child->gameObject(), scene);
}

void RemoveRoot(GameObject* object) {
  if (SceneRecord* s = TheWorld().FindScene(A::SceneOf(*object))) std::erase(s->roots, object);
}

void AddRoot(GameObject* object, int scene) {
  World& w = TheWorld();
  SceneRecord* s = w.FindScene(scene);
  // An unknown scene id falls back to the target scene, which is why the subtree is then given
  // s->id and not the argument.
  if (!s) s = &w.TargetScene();
  s->roots.push_back(object);
  SetSceneOfSubtree(object, s->id);
}

void Object::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  // Scenes list roots only, so naming a child keeps its entire tree.
  Transform* t = object->transform();
  while (t->parent())
    t = t->parent();
  GameObject* root = t->gameObject();
  World& w = TheWorld();
  if (A::SceneOf(*root) == w.scenes.front().id) return;
  // RemoveRoot finds the old list through the object's scene id, which AddRoot overwrites, so the
  // order matters.
  RemoveRoot(root);
  AddRoot(root, w.scenes.front().id);
}

}  // namespace pa
