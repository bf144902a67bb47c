// Temporary: the runtime's sources replace this file.
#include "engine/runtime.h"
#include "platform/engine.h"

namespace {
// Puts the engine's routines, events, handles and lookups to use in one component, so a changed
// signature among them stops this code from compiling.
struct Probe : pa::Component {
  pa::Routine Walk() {
    co_await pa::NextFrame{};
    co_await pa::WaitForSeconds(1);
    co_await pa::WaitUntil([] { return true; });
  }
  pa::Routine Outer() { co_await Walk(); }
  void Awake() override {
    pa::Event<int> e;
    // A lambda is removed by the token Add returns, a member function by its object and method.
    auto t = e.Add([](int) {});
    e.Add(this, &Probe::OnInt);
    e.Remove(this, &Probe::OnInt);
    e.Remove(t);
    e(3);
    StartRoutine(Outer());
    pa::Handle<pa::Text> h = GetComponent<pa::Text>();
    (void)h;
    (void)FindObjectOfType<Probe>();
  }
  void OnInt(int) {}
};
}  // namespace
void PaEngineProbe() {
  Probe p;
}
