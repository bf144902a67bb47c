#pragma once

// Scenes: registered by name as builder functions, loaded and unloaded asynchronously. A load
// or unload takes effect at the end of the frame in which it was asked for.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pa {

class GameObject;

enum class LoadSceneMode { Single, Additive };

namespace detail {
struct AsyncOperationState {
  bool isDone = false;
  bool succeeded = false;
  std::vector<std::function<void()>> completed;
};
}  // namespace detail

// The progress of a load or unload. A default-constructed one is done and failed.
class AsyncOperation {
 public:
  AsyncOperation() = default;
  explicit AsyncOperation(std::shared_ptr<detail::AsyncOperationState> state)
      : state_(std::move(state)) {}

  bool isDone() const { return !state_ || state_->isDone; }
  // False for an unknown scene name or a scene that is not loaded.
  bool succeeded() const { return state_ && state_->succeeded; }
  float progress() const { return isDone() ? 1.0f : 0.0f; }
  // Called at the end of the frame in which the operation completes (at once when done).
  void OnCompleted(std::function<void()> callback);

 private:
  std::shared_ptr<detail::AsyncOperationState> state_;
};

// A loaded (or once loaded) scene. Copies compare equal when they name the same instance.
class Scene {
 public:
  Scene() = default;
  explicit Scene(int id) : id_(id) {}

  bool IsValid() const;
  bool isLoaded() const;
  const std::string& name() const;
  int handle() const { return id_; }
  std::vector<GameObject*> GetRootGameObjects() const;
  int rootCount() const;
  friend bool operator==(Scene a, Scene b) { return a.id_ == b.id_; }

 private:
  int id_ = 0;
};

// Builds the objects of a scene; objects created while it runs go into that scene. Awake and
// OnEnable of everything built run once the builder has returned, so references set by the
// builder are there when they run.
using SceneBuilder = std::function<void(Scene scene)>;

namespace Scenes {
void Register(std::string name, SceneBuilder builder);
bool IsRegistered(std::string_view name);

// Single mode replaces every loaded scene but the objects kept with DontDestroyOnLoad; loading
// a scene that is already loaded builds it afresh. `completed` runs with the operation's end.
AsyncOperation LoadAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single,
                         std::function<void()> completed = {});
AsyncOperation UnloadAsync(std::string_view name, std::function<void()> completed = {});

// The scene new objects go into: the last one loaded in single mode (or the first loaded).
Scene GetActiveScene();
int sceneCount();
Scene GetSceneAt(int index);
// The first loaded scene of that name; invalid when none.
Scene GetSceneByName(std::string_view name);
}  // namespace Scenes

}  // namespace pa
