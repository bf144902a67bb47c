// Scenes by name, built by their registered builders; loads and unloads take effect at the
// end of a frame, in the order they were asked for.

#include <map>

#include <spdlog/spdlog.h>

#include "engine/world.h"

namespace pa {

using A = ComponentAccess;

namespace {
// Keeps scene builders by name, loads and unloads scenes and answers queries about them. LoadAsync
// and UnloadAsync go through Queue into the world's sceneOps; at the end of the frame
// ProcessSceneOps builds or destroys the scenes, and Finish then runs the completion callbacks.
// LoadSceneNow skips the queue. While a builder runs, buildDepth and buildingScene direct new
// objects to its scene, and waking waits for the outermost build to end. The persistent scene is
// left out of Single loads, counts and lookups by index or name.
std::map<std::string, SceneBuilder, std::less<>>& Builders() {
  static std::map<std::string, SceneBuilder, std::less<>> builders;
  return builders;
}
}  // namespace

// The pointer goes into a vector, so adding or erasing a scene invalidates it. Code that may cause
// either keeps the id and looks it up again.
SceneRecord* World::FindScene(int id) {
  for (auto& s : scenes)
    if (s.id == id) return &s;
  return nullptr;
}

// Picks the scene for new objects: the one being built, else the active one, else the last record.
// The final fallback needs a non-empty list, which the persistent scene provides.
SceneRecord& World::TargetScene() {
  if (buildDepth > 0)
    if (SceneRecord* s = FindScene(buildingScene)) return *s;
  if (SceneRecord* s = FindScene(activeScene)) return *s;
  return scenes.back();
}

void Scenes::Register(std::string name, SceneBuilder builder) {
  Builders()[std::move(name)] = std::move(builder);
}

bool Scenes::IsRegistered(std::string_view name) {
  return Builders().count(name) > 0;
}

void AsyncOperation::OnCompleted(std::function<void()> callback) {
  if (!callback) return;
  if (!state_) return;  // a failed operation completes nothing
  if (state_->isDone) {
    // A callback added after the end runs right here if the operation succeeded and is dropped if
    // it failed.
    if (state_->succeeded) callback();
    return;
  }
  state_->completed.push_back(std::move(callback));
}

static AsyncOperation Queue(bool load, std::string_view name, LoadSceneMode mode,
                            std::function<void()> completed) {
  World& w = TheWorld();
  auto state = std::make_shared<detail::AsyncOperationState>();
  if (completed) state->completed.push_back(std::move(completed));
  // An unknown scene name fails at once, and its callbacks are dropped without running. Unloads
  // are not checked until the end of the frame, since an earlier queued load may still bring the
  // scene in.
  if (load && !Scenes::IsRegistered(name)) {
    spdlog::error("engine: no scene is registered as \"{}\"", name);
    state->isDone = true;
    state->completed.clear();
    return AsyncOperation(state);
  }
  // The operation and the returned AsyncOperation share the state, so callbacks added before the
  // frame ends are still called.
  w.sceneOps.push_back({load, std::string(name), mode, state});
  return AsyncOperation(state);
}

AsyncOperation Scenes::LoadAsync(std::string_view name, LoadSceneMode mode,
                                 std::function<void()> completed) {
  return Queue(true, name, mode, std::move(completed));
}

AsyncOperation Scenes::UnloadAsync(std::string_view name, std::function<void()> completed) {
  return Queue(false, name, LoadSceneMode::Additive, std::move(completed));
}

static void DestroyScene(World& w, int id) {
  SceneRecord* s = w.FindScene(id);
  if (!s) return;
  // Roots are taken out one by one as they are destroyed.
  while (!s->roots.empty()) {
    DestroyObjectNow(s->roots.back());
    // Destroying a root can run code that adds or removes scenes and so moves this record.
    s = w.FindScene(id);
    if (!s) return;
  }
  std::erase_if(w.scenes, [id](const SceneRecord& r) { return r.id == id; });
}

static void Finish(const std::shared_ptr<detail::AsyncOperationState>& state, bool ok) {
  // Set before the callbacks run, so one that calls OnCompleted again is served at once instead of
  // joining a list no longer read.
  state->isDone = true;
  state->succeeded = ok;
  auto callbacks = std::move(state->completed);
  state->completed.clear();
  if (!ok) return;
  for (auto& cb : callbacks) {
    // Caught one by one, so a failing callback does not keep the rest from running.
    try {
      cb();
    } catch (const std::exception& e) {
      spdlog::error("engine: a scene operation's completion failed: {}", e.what());
    }
  }
}

static int FirstLoadedScene(World& w) {
  for (auto& s : w.scenes)
    if (!s.persistent) return s.id;
  return 0;
}

// Builds a scene now; returns its id.
static int BuildScene(World& w, const std::string& name, LoadSceneMode mode) {
  if (mode == LoadSceneMode::Single) {
    // Ids are gathered first because DestroyScene erases from the list this loop walks.
    std::vector<int> old;
    for (auto& s : w.scenes)
      if (!s.persistent) old.push_back(s.id);
    for (int id : old)
      DestroyScene(w, id);
  }
  SceneRecord rec;
  rec.id = w.nextSceneId++;
  rec.name = name;
  w.scenes.push_back(rec);
  const int id = rec.id;
  // An additive load becomes active only when the active scene is gone or is the persistent one.
  if (mode == LoadSceneMode::Single || !w.FindScene(w.activeScene) ||
      w.FindScene(w.activeScene)->persistent)
    w.activeScene = id;

  // Copied, so the builder may register its own name again without replacing the function that is
  // running. The lookup is not checked here: Queue and LoadSceneNow have already made sure the
  // name is registered.
  const SceneBuilder builder = Builders().find(name)->second;
  // Kept and restored below, so after a nested build new objects go to the outer scene again.
  const int outerScene = w.buildingScene;
  w.buildingScene = id;
  ++w.buildDepth;
  try {
    builder(Scene(id));
  } catch (const std::exception& e) {
    // The scene stays loaded with whatever was built so far, and the load still counts as
    // successful.
    spdlog::error("engine: building scene \"{}\" failed: {}", name, e.what());
  }
  --w.buildDepth;
  w.buildingScene = outerScene;
  if (w.buildDepth == 0) {
    // As with templates, the list is moved out so that objects instantiated during waking do not
    // disturb the loop.
    auto roots = std::move(w.builtRoots);
    w.builtRoots.clear();
    for (auto& r : roots)
      if (GameObject* o = r.get()) WakeObject(o);
  }
  return id;
}

bool LoadSceneNow(const std::string& name, LoadSceneMode mode) {
  World& w = TheWorld();
  if (!Scenes::IsRegistered(name)) {
    spdlog::error("engine: no scene is registered as \"{}\"", name);
    return false;
  }
  BuildScene(w, name, mode);
  return true;
}

void ProcessSceneOps() {
  World& w = TheWorld();
  // Operations asked for by the scenes built here wait for the next frame's end.
  auto ops = std::move(w.sceneOps);
  w.sceneOps.clear();
  for (auto& op : ops) {
    if (op.load) {
      BuildScene(w, op.name, op.mode);
      Finish(op.state, true);
      continue;
    }
    int target = 0, loaded = 0;
    for (auto& s : w.scenes) {
      if (s.persistent) continue;
      ++loaded;
      // The first match wins: of two loaded scenes with the same name, the one loaded earlier
      // goes.
      if (!target && s.name == op.name) target = s.id;
    }
    if (!target) {
      spdlog::warn("engine: scene \"{}\" is not loaded; nothing to unload", op.name);
      Finish(op.state, false);
      continue;
    }
    // Refused so that there is still a scene left to be the active one.
    if (loaded == 1) {
      spdlog::warn("engine: \"{}\" is the last loaded scene and stays", op.name);
      Finish(op.state, false);
      continue;
    }
    DestroyScene(w, target);
    // The active role passes to the earliest loaded scene that remains.
    if (w.activeScene == target) w.activeScene = FirstLoadedScene(w);
    Finish(op.state, true);
  }
}

// --- Scene ---------------------------------------------------------------------------------

bool Scene::IsValid() const {
  World* w = TheWorldOrNull();
  return w && w->FindScene(id_);
}
bool Scene::isLoaded() const {
  return IsValid();
}
const std::string& Scene::name() const {
  // Lets the method return a reference even when the scene or the world is gone.
  static const std::string none;
  World* w = TheWorldOrNull();
  SceneRecord* s = w ? w->FindScene(id_) : nullptr;
  return s ? s->name : none;
}
std::vector<GameObject*> Scene::GetRootGameObjects() const {
  World* w = TheWorldOrNull();
  SceneRecord* s = w ? w->FindScene(id_) : nullptr;
  if (!s) return {};
  std::vector<GameObject*> out;
  // Objects marked for destruction can still be in roots, so they are filtered out here, and
  // rootCount leaves them out as well.
  for (GameObject* o : s->roots)
    if (!A::Destroying(*o)) out.push_back(o);
  return out;
}
int Scene::rootCount() const {
  return static_cast<int>(GetRootGameObjects().size());
}

Scene Scenes::GetActiveScene() {
  return Scene(TheWorld().activeScene);
}
int Scenes::sceneCount() {
  int n = 0;
  for (auto& s : TheWorld().scenes)
    n += s.persistent ? 0 : 1;
  return n;
}
Scene Scenes::GetSceneAt(int index) {
  // Short-circuiting makes index count down on loaded scenes only: for index 1 the first one sees
  // 1, the second sees 0 and is returned. An index out of range gives an empty Scene.
  for (auto& s : TheWorld().scenes)
    if (!s.persistent && index-- == 0) return Scene(s.id);
  return {};
}
Scene Scenes::GetSceneByName(std::string_view name) {
  for (auto& s : TheWorld().scenes)
    if (!s.persistent && s.name == name) return Scene(s.id);
  return {};
}

}  // namespace pa
