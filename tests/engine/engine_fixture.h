/*
 * Lets a test check which lifecycle calls the engine makes, and in what order. Recorder turns its
 * callbacks into tagged strings that go to one static journal, since a component has no link to
 * the fixture. A test steps the runtime, takes the journal and compares it; SetUp empties it so
 * that no entries pass from one test to the next.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime.h"
#include "platform/engine.h"

namespace pa::testing {

// A fresh runtime per test, and a journal that components write their calls into.
class EngineTest : public ::testing::Test {
 protected:
  Runtime runtime;
  static std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
  }
  void SetUp() override { Journal().clear(); }
  static void Note(std::string s) { Journal().push_back(std::move(s)); }
  // Empties the journal as it copies it, so a second call gives only what was logged in between.
  static std::vector<std::string> Take() {
    auto j = Journal();
    Journal().clear();
    return j;
  }
};

// Writes every lifecycle call as "<tag>.<call>".
class Recorder : public Component {
 public:
  std::string tag = "r";
  static std::vector<std::string>* journal;
  void Awake() override { Log("Awake"); }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override { Log("Start"); }
  void Update() override { Log("Update"); }
  void LateUpdate() override { Log("LateUpdate"); }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }
  void OnApplicationPause(bool p) override { Log(p ? "Pause" : "Resume"); }
  void OnApplicationFocus(bool f) override { Log(f ? "Focus" : "Blur"); }
  void Log(const char* what);
};

}  // namespace pa::testing
