#pragma once

// Routines: work spread over frames, written as C++20 coroutines.
//
//   pa::Routine Blink(pa::Handle<pa::GameObject> lamp) {
//     while (lamp) {
//       lamp->SetActive(!lamp->activeSelf());
//       co_await pa::WaitForSeconds(0.5f);
//     }
//   }
//   StartRoutine(Blink(lamp));
//
// A routine does nothing until started (Component::StartRoutine) or awaited by another routine
// (`co_await Child();` runs the child at once as part of the caller). Every wait resumes no
// earlier than the next frame, in step 5 of the frame.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace pa {

namespace detail {
struct RoutineTask;
void SuspendNextFrame(RoutineTask* task, std::coroutine_handle<> leaf);
void SuspendUntil(RoutineTask* task, std::coroutine_handle<> leaf, std::function<bool()> done);
void SuspendForSeconds(RoutineTask* task, std::coroutine_handle<> leaf, double seconds,
                       bool realtime);
void SuspendForRoutine(RoutineTask* task, std::coroutine_handle<> leaf, std::uint64_t routineId);
void SetLeaf(RoutineTask* task, std::coroutine_handle<> leaf);
bool RoutineAlive(std::uint64_t routineId);
}  // namespace detail

class Routine {
 public:
  struct promise_type {
    detail::RoutineTask* task = nullptr;
    std::coroutine_handle<> continuation;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        promise_type& p = h.promise();
        if (p.continuation) {
          detail::SetLeaf(p.task, p.continuation);
          return p.continuation;
        }
        detail::SetLeaf(p.task, {});
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    // A throwing routine is ended and its error logged by the engine.
    void unhandled_exception() { throw; }
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  explicit operator bool() const { return static_cast<bool>(handle_); }

  // Awaiting a routine runs it to its end as part of the awaiting routine.
  struct Awaiter {
    std::coroutine_handle<promise_type> child;
    bool await_ready() const noexcept { return !child || child.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
      child.promise().task = parent.promise().task;
      child.promise().continuation = parent;
      detail::SetLeaf(child.promise().task, child);
      return child;
    }
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() & noexcept { return {handle_}; }
  Awaiter operator co_await() && noexcept { return {handle_}; }

 private:
  friend class Component;  // StartRoutine takes the coroutine frame over
  std::coroutine_handle<promise_type> Release() { return std::exchange(handle_, {}); }
  explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
  std::coroutine_handle<promise_type> handle_;
};

// A started routine. Reads as done once it ended or was stopped; awaiting it waits for that.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::uint64_t id) : id_(id) {}
  bool done() const { return !detail::RoutineAlive(id_); }
  std::uint64_t id() const { return id_; }

  bool await_ready() const { return done(); }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) const {
    detail::SuspendForRoutine(h.promise().task, h, id_);
  }
  void await_resume() const noexcept {}

 private:
  std::uint64_t id_ = 0;
};

// co_await pa::NextFrame{};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) const {
    detail::SuspendNextFrame(h.promise().task, h);
  }
  void await_resume() const noexcept {}
};

namespace detail {
// GCC 12 destroys a lambda written inside a co_await expression twice. That is harmless for a
// lambda that owns nothing (captures of `this`, pointers, numbers) and corrupts the heap for
// one that owns something (a shared_ptr, a string). Such a condition must be named first:
//   auto ready = [state] { return state->done; };
//   co_await pa::WaitUntil(ready);
template <class F>
concept SafeAwaitCondition =
    std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>;
}  // namespace detail

// Resumes in the first frame (from the next one on) in which the condition holds.
class WaitUntil {
 public:
  template <class F>
  requires detail::SafeAwaitCondition<F>
  explicit WaitUntil(F&& condition) : condition_(std::forward<F>(condition)) {}
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    detail::SuspendUntil(h.promise().task, h, std::move(condition_));
  }
  void await_resume() const noexcept {}

 protected:
  struct Checked {};
  WaitUntil(Checked, std::function<bool()> condition) : condition_(std::move(condition)) {}

 private:
  std::function<bool()> condition_;
};

class WaitWhile : public WaitUntil {
 public:
  template <class F>
  requires detail::SafeAwaitCondition<F>
  explicit WaitWhile(F&& condition)
      : WaitUntil(Checked{},
                  [c = std::function<bool()>(std::forward<F>(condition))] { return !c(); }) {}
};

// The answer of a callback, awaited in a routine instead of a flag that the callback sets and a
// loop that waits for it frame by frame:
//   pa::Answer<pa::CloudError> saved;
//   pa::Cloud().Save(item, saved.Callback());
//   const pa::CloudError error = co_await saved;
// `co_await` resumes in the first frame in which the callback has run (at once when it has
// already) and gives what it was called with; Answer<void> waits for a callback without
// arguments. Callback(then) runs `then` inside the callback first, for work that must happen
// even when the routine is gone; the callback keeps the answer alive, so it may run after the
// routine and its component have gone.
template <class T>
class Answer {
  static constexpr bool kVoid = std::is_void_v<T>;
  using Value = std::conditional_t<kVoid, bool, T>;

 public:
  auto Callback() const {
    return Callback([](const auto&...) {});
  }
  template <class F>
  auto Callback(F then) const {
    if constexpr (kVoid) {
      return [state = state_, then = std::move(then)] {
        then();
        state->value = true;
      };
    } else {
      return [state = state_, then = std::move(then)](const T& value) {
        then(value);
        state->value = value;
      };
    }
  }
  bool answered() const { return state_->value.has_value(); }

  bool await_ready() const noexcept { return answered(); }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) const {
    detail::SuspendUntil(h.promise().task, h,
                         [state = state_] { return state->value.has_value(); });
  }
  T await_resume() const {
    if constexpr (!kVoid) return *state_->value;
  }

 private:
  struct State {
    std::optional<Value> value;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Game time (scaled); resumes in the first frame at or past the deadline.
class WaitForSeconds {
 public:
  explicit WaitForSeconds(double seconds) : seconds_(seconds) {}
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) const {
    detail::SuspendForSeconds(h.promise().task, h, seconds_, false);
  }
  void await_resume() const noexcept {}

 private:
  double seconds_;
};

// Real time since start (not scaled).
class WaitForSecondsRealtime {
 public:
  explicit WaitForSecondsRealtime(double seconds) : seconds_(seconds) {}
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) const {
    detail::SuspendForSeconds(h.promise().task, h, seconds_, true);
  }
  void await_resume() const noexcept {}

 private:
  double seconds_;
};

}  // namespace pa
