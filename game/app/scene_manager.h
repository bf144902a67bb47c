#pragma once

// Loads scenes by name. Lives on the application manager's object, so its waiting routines
// go on through the loads they wait for.

#include <functional>
#include <string>

#include "platform/engine.h"

class SceneManager : public pa::Component {
 public:
  using Callback = std::function<void()>;

  void LoadScene(const std::string& scene, Callback callback = nullptr,
                 pa::LoadSceneMode mode = pa::LoadSceneMode::Single);
  // An empty name does nothing and never calls back.
  void UnloadScene(const std::string& scene, Callback callback = nullptr);
  pa::Routine WaitOperation(pa::AsyncOperation op, Callback callback);
};
