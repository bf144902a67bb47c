// Routines: each started routine is a task; its innermost awaiting coroutine is the leaf that
// step 5 resumes once the leaf's wait is over.

#include <algorithm>
#include <exception>

#include <spdlog/spdlog.h>

#include "engine/world.h"

namespace pa {

using A = ComponentAccess;
using detail::RoutineTask;

// Runs coroutines as tasks spread over frames. StartRoutine makes a task and resumes it at once;
// when the coroutine waits, a Suspend function records the leaf, the kind of wait and the frame,
// and ResumeRoutines resumes the task in a later frame once Ready finds the wait over. End marks a
// task as ended and Release frees its coroutine frames, while its entry stays in the world's list
// until ResumeRoutines sweeps it. New tasks get rising ids and go to the back, which keeps the
// list sorted for FindTask.
static void Suspend(RoutineTask* task, std::coroutine_handle<> leaf, RoutineTask::Wait wait) {
  task->leaf = leaf;
  task->wait = wait;
  task->suspendedFrame = TheWorld().frameCount;
}

void detail::SuspendNextFrame(RoutineTask* task, std::coroutine_handle<> leaf) {
  Suspend(task, leaf, RoutineTask::Wait::Frame);
}
void detail::SuspendUntil(RoutineTask* task, std::coroutine_handle<> leaf,
                          std::function<bool()> done) {
  Suspend(task, leaf, RoutineTask::Wait::Until);
  task->condition = std::move(done);
}
void detail::SuspendForSeconds(RoutineTask* task, std::coroutine_handle<> leaf, double seconds,
                               bool realtime) {
  World& w = TheWorld();
  Suspend(task, leaf, realtime ? RoutineTask::Wait::Realtime : RoutineTask::Wait::Time);
  // World time follows the time scale and stands still at scale 0, while realtime goes on, so the
  // two kinds of wait can end far apart.
  task->deadline = (realtime ? w.realtime : w.time) + seconds;
}
void detail::SuspendForRoutine(RoutineTask* task, std::coroutine_handle<> leaf,
                               std::uint64_t routineId) {
  Suspend(task, leaf, RoutineTask::Wait::Routine);
  // Kept as an id, not a pointer: the awaited task may be swept meanwhile, and an id that is not
  // found counts as finished.
  task->waitFor = routineId;
}
void detail::SetLeaf(RoutineTask* task, std::coroutine_handle<> leaf) {
  if (task) task->leaf = leaf;
}

static RoutineTask* FindTask(std::uint64_t id) {
  World* w = TheWorldOrNull();
  if (!w || id == 0) return nullptr;
  auto it = std::lower_bound(w->routines.begin(), w->routines.end(), id,
                             [](const auto& t, std::uint64_t v) { return t->id < v; });
  return it != w->routines.end() && (*it)->id == id ? it->get() : nullptr;
}

bool detail::RoutineAlive(std::uint64_t routineId) {
  RoutineTask* t = FindTask(routineId);
  return t && !t->ended;
}

// Frees the coroutine frames (the root owns the nested ones through its locals).
static void Release(RoutineTask* t) {
  if (t->root) {
    t->root.destroy();
    t->root = {};
  }
  t->leaf = {};
  t->condition = nullptr;
  // The entry is not erased here because callers may be walking the list.
  TheWorld().routinesDirty = true;
}

static void End(RoutineTask* t) {
  if (t->ended) return;
  t->ended = true;
  if (t->owner) {
    std::uint32_t& n = A::Routines(*t->owner);
    if (n > 0) --n;
  }
  // A coroutine cannot be destroyed while it is executing. When a routine stops itself, Resume
  // frees it after control has come back.
  if (!t->running) Release(t);
}

static void Resume(RoutineTask* t) {
  // Cleared first; the leaf sets a new wait if it suspends through one of the functions above, and
  // Ready never resumes a task left at None.
  t->wait = RoutineTask::Wait::None;
  t->running = true;
  if (!Guarded("routine", t->owner, [t] { t->leaf.resume(); })) End(t);
  t->running = false;
  if (!t->ended && (!t->root || t->root.done())) End(t);
  if (t->ended) Release(t);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  // Takes the coroutine over from the Routine, so each path from here must either destroy it or
  // hand it to a task.
  auto handle = routine.Release();
  if (!handle) return {};
  if (!gameObject_ || !gameObject_->activeInHierarchy() || destroying_) {
    spdlog::error("engine: a routine cannot start on inactive \"{}\" ({})", name(),
                  TypeName(*this));
    handle.destroy();
    return {};
  }
  World& w = TheWorld();
  auto task = std::make_unique<RoutineTask>();
  RoutineTask* t = task.get();
  t->id = w.nextRoutineId++;
  t->owner = this;
  t->root = handle;
  t->leaf = handle;
  handle.promise().task = t;
  w.routines.push_back(std::move(task));
  ++routines_;
  // Copied before the coroutine runs, so the returned handle does not depend on what happens to
  // the task.
  const std::uint64_t id = t->id;
  Resume(t);
  return RoutineHandle(id);
}

void Component::StopRoutine(const RoutineHandle& routine) {
  // A handle to another component's routine is ignored, as is one whose routine is gone.
  if (RoutineTask* t = FindTask(routine.id()); t && t->owner == this) End(t);
}

void Component::StopAllRoutines() {
  StopRoutinesOf(this);
}

void StopRoutinesOf(Component* c) {
  if (A::Routines(*c) == 0) return;
  for (auto& t : TheWorld().routines)
    if (t->owner == c && !t->ended) End(t.get());
}

static bool Ready(const RoutineTask& t, const World& w) {
  // Each wait lasts into a later frame: a task suspended in frame 7 is first looked at in frame 8,
  // even if it waits for zero seconds or its condition already holds.
  if (w.frameCount <= t.suspendedFrame) return false;
  constexpr double kEps = 1e-6;  // frame times accumulate in steps of 1/30
  switch (t.wait) {
    case RoutineTask::Wait::None:
      return false;
    case RoutineTask::Wait::Frame:
      return true;
    case RoutineTask::Wait::Until:
      return !t.condition || t.condition();
    case RoutineTask::Wait::Time:
      return w.time + kEps >= t.deadline;
    case RoutineTask::Wait::Realtime:
      return w.realtime + kEps >= t.deadline;
    case RoutineTask::Wait::Routine:
      return !detail::RoutineAlive(t.waitFor);
  }
  return false;
}

void ResumeRoutines() {
  World& w = TheWorld();
  // Fixed at the start, so routines started by a resumed one are left for the next frame;
  // StartRoutine has already run their first part. Growing the list may move the unique_ptrs but
  // not the tasks, so t stays valid.
  const std::size_t n = w.routines.size();
  for (std::size_t i = 0; i < n; ++i) {
    RoutineTask* t = w.routines[i].get();
    if (t->ended || t->running) continue;
    bool ready = false;
    if (!Guarded("routine condition", t->owner, [&] { ready = Ready(*t, w); })) {
      End(t);
      continue;
    }
    if (ready) Resume(t);
  }
  if (w.routinesDirty) {
    std::erase_if(w.routines, [](const auto& t) { return t->ended && !t->running; });
    w.routinesDirty = false;
  }
}

void DestroyAllRoutines() {
  World& w = TheWorld();
  for (auto& t : w.routines) {
    // Set before the frames are freed, since destructors of coroutine locals run then and may ask
    // whether this routine is alive.
    t->ended = true;
    Release(t.get());
  }
  w.routines.clear();
}

}  // namespace pa
