#pragma once

// Scene objects, their transforms and components, and handles that go empty when what they
// point to is destroyed. The engine owns every object; game code never deletes one.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/math.h"

namespace pa {

class Object;
class GameObject;
class Component;
class Transform;
class Scene;
class Template;
class Routine;
class RoutineHandle;

namespace detail {
// Null once the slot's object is destroyed (the generation moved on).
Object* ResolveHandle(std::uint32_t index, std::uint32_t generation);
// Visits components in creation order; the visitor returns false to stop.
using ComponentVisitor = bool (*)(Component*, void* context);
void ForEachLiveComponent(ComponentVisitor visit, void* context);
// The object and, when `children`, its descendants depth-first, parents first.
void ForEachComponentBelow(const GameObject* root, bool children, bool includeInactive,
                           ComponentVisitor visit, void* context);
Component* AttachComponent(GameObject* owner, std::unique_ptr<Component> component);

// Visitors of the searches by type: the first component of type T, or all of them.
template <class T>
bool KeepFirst(Component* c, void* found) {
  if (auto* t = dynamic_cast<T*>(c)) {
    *static_cast<T**>(found) = t;
    return false;
  }
  return true;
}
template <class T>
bool KeepAll(Component* c, void* found) {
  if (auto* t = dynamic_cast<T*>(c)) static_cast<std::vector<T*>*>(found)->push_back(t);
  return true;
}
}  // namespace detail

// Base of everything the engine owns and a handle can point to.
class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  std::uint32_t handleIndex() const { return index_; }
  std::uint32_t handleGeneration() const { return generation_; }

  // Destruction happens at the end of the frame (after `delaySeconds` of game time when given);
  // until then the object works as before. Destroying an object destroys its children.
  static void Destroy(Object* object, float delaySeconds = 0);
  // Moves the object's root into the scene that no single-mode load replaces.
  static void DontDestroyOnLoad(GameObject* object);

  // Builds a copy of a template in the active scene (or under `parent`). Awake and OnEnable of
  // the new components run inside the call. An empty template gives null and a logged error.
  static GameObject* Instantiate(const Template& original, Vector3 position,
                                 Quaternion rotation = Quaternion::identity(),
                                 Transform* parent = nullptr);
  static GameObject* Instantiate(const Template& original, Transform* parent = nullptr);

  // The first component of type T on an active object of a loaded scene, in creation order.
  template <class T>
  static T* FindObjectOfType();
  template <class T>
  static std::vector<T*> FindObjectsOfType();

 protected:
  Object();

 private:
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

// A reference that reads as null once its object is destroyed.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* object) {
    if (object) {
      index_ = object->handleIndex();
      generation_ = object->handleGeneration();
    }
  }

  T* get() const {
    return index_ ? static_cast<T*>(detail::ResolveHandle(index_, generation_)) : nullptr;
  }
  operator T*() const { return get(); }
  T* operator->() const {
    T* p = get();
    assert(p && "use of a handle whose object was destroyed");
    return p;
  }
  // Whether it ever pointed at something (a destroyed target still counts).
  bool assigned() const { return index_ != 0; }
  friend bool operator==(const Handle& a, const Handle& b) {
    return a.index_ == b.index_ && a.generation_ == b.generation_;
  }

 private:
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& name() const;

  // A disabled component gets no Update or LateUpdate; its routines go on.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // Runs the routine's first step inside the call; later steps once per frame (step 5) until it
  // ends, this component is destroyed or its object deactivated. On an inactive object it does
  // not start (logged) and the handle reads as done.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& routine);
  void StopAllRoutines();

  // Named methods reachable by animation clip events and SendMessage.
  void RegisterMessage(std::string method, std::function<void(int)> handler);

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool paused) { (void)paused; }
  virtual void OnApplicationFocus(bool focused) { (void)focused; }

 protected:
  Component() = default;
  // Engine parts that never take frame callbacks (transforms, renderers) keep off the
  // per-frame lists.
  explicit Component(bool frameCallbacks) : frameCallbacks_(frameCallbacks) {}

 private:
  friend struct ComponentAccess;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool frameCallbacks_ = true;
  bool awoken_ = false;
  bool onEnabled_ = false;
  bool started_ = false;
  bool destroying_ = false;
  bool startQueued_ = false;
  std::uint32_t order_ = 0;      // creation order
  std::uint32_t listIndex_ = 0;  // place in the runtime's component list
  std::uint32_t routines_ = 0;   // live routines started on this component
  std::uint32_t runIndex_ = 0;   // place in the runtime's per-frame list
  std::unique_ptr<std::vector<std::pair<std::string, std::function<void(int)>>>> messages_;
};

class Transform : public Component {
 public:
  Transform() : Component(false) {}
  ~Transform() override;

  Vector3 position() const;
  void SetPosition(Vector3 position);
  Vector3 localPosition() const;
  void SetLocalPosition(Vector3 position);
  Quaternion rotation() const;
  void SetRotation(Quaternion rotation);
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion rotation) { localRotation_ = rotation; }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 scale) { localScale_ = scale; }
  // Product of the scales up the parent chain (exact while nothing is rotated).
  Vector3 lossyScale() const;
  void Translate(Vector3 delta) { SetPosition(position() + delta); }

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

  Transform* parent() const { return parent_; }
  // `worldPositionStays` keeps the world placement; otherwise the local values are kept.
  // A root moved under a parent leaves its scene's root list; a child made a root joins it.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const { return children_.at(static_cast<std::size_t>(index)); }
  // Slash-separated names of descendants, e.g. "Panel/Button"; null when absent.
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  bool IsChildOf(const Transform* ancestor) const;

 protected:
  explicit Transform(bool isRect) : Component(false), isRect_(isRect) {}
  Vector3 localPosition_;
  bool isRect_ = false;

 private:
  friend struct ComponentAccess;
  Quaternion localRotation_;
  Vector3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

class GameObject final : public Object {
 public:
  // New objects go into the scene being built, or else the active scene, or under `parent`.
  static GameObject* Create(std::string name, Transform* parent = nullptr);
  // The same with a RectTransform, for the user interface.
  static GameObject* CreateUI(std::string name, Transform* parent = nullptr);
  // The active object at a slash path from a scene root, e.g. "Canvas/Title"; null if none.
  static GameObject* Find(std::string_view path);

  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  Transform* transform() const { return transform_; }
  Scene scene() const;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Deactivation runs OnDisable and ends the routines of every component below; the first
  // activation of a never-active object runs its Awake.
  void SetActive(bool active);

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent of a non-component");
    return static_cast<T*>(
        detail::AttachComponent(this, std::make_unique<T>(std::forward<Args>(args)...)));
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !IsDoomed(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !IsDoomed(c.get())) out.push_back(t);
    return out;
  }
  // Self first, then descendants depth-first; inactive ones only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    detail::ForEachComponentBelow(this, true, includeInactive, &detail::KeepFirst<T>, &found);
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    detail::ForEachComponentBelow(this, true, includeInactive, &detail::KeepAll<T>, &out);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const;

  std::size_t componentCount() const { return components_.size(); }
  Component* GetComponentAt(std::size_t index) const { return components_.at(index).get(); }

  // Calls the method registered under that name on every component of this object; false
  // when none has it.
  bool SendMessage(std::string_view method, int argument = 0);

 private:
  friend struct ComponentAccess;
  GameObject() = default;
  static bool IsDoomed(const Component* c);

  std::string name_;
  std::string tag_ = "Untagged";
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  int scene_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;
};

inline Transform* Component::transform() const {
  return gameObject_ ? gameObject_->transform() : nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_ ? gameObject_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_ ? gameObject_->GetComponentInParent<T>() : nullptr;
}
template <class T>
T* GameObject::GetComponentInParent() const {
  for (Transform* t = transform_; t; t = t->parent())
    if (T* found = t->gameObject()->GetComponent<T>()) return found;
  return nullptr;
}

template <class T>
T* Object::FindObjectOfType() {
  T* found = nullptr;
  detail::ForEachLiveComponent(&detail::KeepFirst<T>, &found);
  return found;
}
template <class T>
std::vector<T*> Object::FindObjectsOfType() {
  std::vector<T*> out;
  detail::ForEachLiveComponent(&detail::KeepAll<T>, &out);
  return out;
}

}  // namespace pa
