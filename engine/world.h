#pragma once

// The runtime's state: scenes, the component lists the frame loop walks, routines, pending
// destruction and scene operations, pointers. Internal to engine/.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/navigation/nav_system.h"
#include "engine/presenter.h"
#include "platform/engine.h"

namespace pa {

// The engine's way past the private parts of the public classes.
struct ComponentAccess {
  static GameObject*& Owner(Component& c) { return c.gameObject_; }
  static bool& Enabled(Component& c) { return c.enabled_; }
  static bool FrameCallbacks(const Component& c) { return c.frameCallbacks_; }
  static bool& Awoken(Component& c) { return c.awoken_; }
  static bool& OnEnabled(Component& c) { return c.onEnabled_; }
  static bool& Started(Component& c) { return c.started_; }
  static bool& Destroying(Component& c) { return c.destroying_; }
  static bool& StartQueued(Component& c) { return c.startQueued_; }
  static std::uint32_t& Order(Component& c) { return c.order_; }
  static std::uint32_t& ListIndex(Component& c) { return c.listIndex_; }
  static std::uint32_t& Routines(Component& c) { return c.routines_; }
  static std::uint32_t& RunIndex(Component& c) { return c.runIndex_; }
  static auto& Messages(Component& c) { return c.messages_; }

  static GameObject* NewObject() { return new GameObject(); }
  static std::string& Name(GameObject& o) { return o.name_; }
  static Transform*& TransformOf(GameObject& o) { return o.transform_; }
  static auto& Components(GameObject& o) { return o.components_; }
  static int& SceneOf(GameObject& o) { return o.scene_; }
  static bool& ActiveSelf(GameObject& o) { return o.activeSelf_; }
  static bool& ActiveInHierarchy(GameObject& o) { return o.activeInHierarchy_; }
  static bool& Destroying(GameObject& o) { return o.destroying_; }

  static Transform*& Parent(Transform& t) { return t.parent_; }
  static std::vector<Transform*>& Children(Transform& t) { return t.children_; }
  static bool IsRect(const Transform& t) { return t.isRect_; }
  static Vector3& RawLocalPosition(Transform& t) { return t.localPosition_; }

  static void Advance(Animator& a, float dt) { a.Advance(dt); }
};

namespace detail {
struct RoutineTask {
  enum class Wait { None, Frame, Until, Time, Realtime, Routine };
  std::uint64_t id = 0;
  Component* owner = nullptr;
  std::coroutine_handle<Routine::promise_type> root;
  std::coroutine_handle<> leaf;
  Wait wait = Wait::None;
  int suspendedFrame = 0;
  double deadline = 0;
  std::function<bool()> condition;
  std::uint64_t waitFor = 0;
  bool running = false;
  bool ended = false;  // finished or stopped
};
}  // namespace detail

struct SceneRecord {
  int id = 0;
  std::string name;
  std::vector<GameObject*> roots;
  bool persistent = false;
};

struct PendingDestroy {
  Handle<Object> target;
  double due = 0;
};

struct SceneOp {
  bool load = true;
  std::string name;
  LoadSceneMode mode = LoadSceneMode::Single;
  std::shared_ptr<detail::AsyncOperationState> state;
};

struct PointerState {
  PointerEventData data;
  bool down = false;
  Handle<GameObject> press;
  Handle<GameObject> click;
  Handle<GameObject> drag;
  Vector2 lastReport;
};

struct World {
  // Clocks.
  double time = 0;
  double realtime = 0;
  double deltaTime = 0;
  double unscaledDeltaTime = 0;
  double timeScale = 1;
  int frameCount = 0;
  int targetFrameRate = 30;
  Vector2Int screen{900, 1600};
  bool quit = false;
  bool focused = true;
  std::string dataDir;

  // Scenes; index 0 is the scene of surviving objects.
  std::vector<SceneRecord> scenes;
  int activeScene = 0;
  int nextSceneId = 1;
  int buildingScene = 0;
  int buildDepth = 0;
  std::vector<Handle<GameObject>> builtRoots;  // woken when the outermost build ends
  std::vector<SceneOp> sceneOps;

  // Components in creation order (null once destroyed, compacted at the end of the frame).
  std::vector<Component*> components;
  std::uint32_t nextOrder = 1;
  bool componentsDirty = false;
  // Components with frame callbacks, in creation order, and beside them whether each runs
  // this frame (started, enabled, active, not being destroyed): a dense flag array keeps
  // inactive objects nearly free.
  std::vector<Component*> behaviours;
  std::vector<std::uint8_t> runFlags;
  std::vector<Component*> pendingStart;
  std::vector<Animator*> animators;
  std::vector<Canvas*> canvases;
  nav::NavSystem navigation;

  // Routines in start order (ids ascending).
  std::vector<std::unique_ptr<detail::RoutineTask>> routines;
  std::uint64_t nextRoutineId = 1;
  bool routinesDirty = false;

  std::vector<PendingDestroy> destroyQueue;

  // Pointers by id; records live for the whole run.
  std::map<int, std::unique_ptr<PointerState>> pointers;
  int pointersHeld = 0;
  bool pointerPressedThisFrame = false;
  bool pointerReleasedThisFrame = false;
  Vector2 lastPointerPosition;
  Handle<InputField> focusedField;

  // Shared so a pump that adds or removes pumps while running keeps its own state.
  std::vector<std::pair<int, std::shared_ptr<std::function<void()>>>> pumps;
  int nextPumpToken = 1;
  std::function<bool(std::string_view)> urlOpener;  // true when a browser took the address

  SceneRecord* FindScene(int id);
  SceneRecord& TargetScene();
};

// The live world; asserts that a Runtime exists.
World& TheWorld();
World* TheWorldOrNull();

// Lifecycle helpers shared by the engine's files.
void WakeObject(
    GameObject* object);  // Awake/OnEnable of an active object's components, then children
void ApplyActive(GameObject* object, bool parentActive);
void EnableComponent(Component* c);
void DisableComponent(Component* c);
bool Runnable(const Component* c);
void RefreshRunFlag(Component* c);
void DestroyObjectNow(GameObject* object);
void DestroyComponentNow(Component* c);
void StopRoutinesOf(Component* c);
void ResumeRoutines();
void DestroyAllRoutines();
void ProcessDestroyQueue();
void ProcessSceneOps();
void LayoutCanvases();
void SetSceneOfSubtree(GameObject* object, int scene);
void RemoveRoot(GameObject* object);
void AddRoot(GameObject* object, int scene);
void CompactLists();
// Logs a failed game callback (on `c`, when there is one) and goes on.
void ReportCallbackFailure(const char* what, const Component* c, const char* error);
// Every call the frame makes into game code or a service goes through here: an exception of any
// kind is logged with what was called and on which component, and the frame goes on. False
// when the call threw.
template <class F>
bool Guarded(const char* what, const Component* c, F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    ReportCallbackFailure(what, c, e.what());
  } catch (...) {
    ReportCallbackFailure(what, c, "unknown exception");
  }
  return false;
}
std::string TypeName(const Component& c);

// Pointer routing (step 1).
void PointerDown(int id, Vector2 position);
void PointerMove(int id, Vector2 position);
void PointerUp(int id, Vector2 position);
void ResetPointers();

}  // namespace pa
