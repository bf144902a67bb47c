// Routines: the first step inside the start, waits by frame, condition, time and routine,
// nesting, and their end with the component or its object's deactivation.

#include <gmock/gmock.h>

#include "engine_fixture.h"

namespace pa::testing {
namespace {

using ::testing::ElementsAre;

class RoutineTest : public EngineTest {};

struct Runner : Component {
  // Steps and Outer write to this before their first wait, so it must be set before they are
  // started; Make does that.
  std::vector<std::string>* log = nullptr;
  bool flag = false;
  // Counts the calls of the condition in WaitFlag, which tells a condition not yet tested from one
  // that was tested and false.
  int polls = 0;

  Routine Steps() {
    log->push_back("step0");
    co_await NextFrame{};
    log->push_back("step1@" + std::to_string(Time::frameCount()));
    co_await NextFrame{};
    log->push_back("step2@" + std::to_string(Time::frameCount()));
  }
  // The name is taken by value so that the coroutine keeps its own copy: it is read again after
  // the wait, when a caller's temporary may be gone.
  Routine Inner(std::string name) {
    log->push_back(name + ".begin");
    co_await NextFrame{};
    log->push_back(name + ".end");
  }
  Routine Outer() {
    log->push_back("outer.begin");
    co_await Inner("a");
    co_await Inner("b");
    log->push_back("outer.end");
  }
  Routine WaitFlag() {
    // The lambda holds this, so each test of the condition reads the current flag and a test can
    // change it between frames.
    co_await WaitUntil([this] {
      ++polls;
      return flag;
    });
    log->push_back("flag@" + std::to_string(Time::frameCount()));
  }
  Routine Sleep(double s) {
    co_await WaitForSeconds(s);
    log->push_back("woke@" + std::to_string(Time::frameCount()));
  }
  Routine Forever() {
    while (true) {
      co_await NextFrame{};
      log->push_back("tick");
    }
  }
};

struct RoutineFixture : RoutineTest {
  std::vector<std::string> log;
  Runner* Make(const char* name = "runner") {
    auto* r = GameObject::Create(name)->AddComponent<Runner>();
    r->log = &log;
    return r;
  }
};

TEST_F(RoutineFixture, FirstStepRunsInsideStartThenOneStepPerFrame) {
  Runner* r = Make();
  RoutineHandle h = r->StartRoutine(r->Steps());
  // No frame has run yet: StartRoutine itself carried the body up to its first NextFrame.
  EXPECT_THAT(log, ElementsAre("step0"));
  EXPECT_FALSE(h.done());
  // Two frames are enough to finish; the third shows that a finished routine adds nothing more.
  runtime.StepFrames(3);
  EXPECT_THAT(log, ElementsAre("step0", "step1@1", "step2@2"));
  EXPECT_TRUE(h.done());
}

TEST_F(RoutineFixture, NestedRoutinesRunInsideTheirCaller) {
  Runner* r = Make();
  r->StartRoutine(r->Outer());
  EXPECT_THAT(log, ElementsAre("outer.begin", "a.begin"));
  runtime.Step();
  // A single frame ends the first inner routine, resumes the outer one and runs the second up to
  // its own wait. Going from one nested routine to the next costs no extra frame.
  EXPECT_THAT(log, ElementsAre("outer.begin", "a.begin", "a.end", "b.begin"));
  runtime.Step();
  EXPECT_THAT(log.back(), "outer.end");
}

TEST_F(RoutineFixture, ConditionIsTestedOncePerFrameFromTheNextFrameOn) {
  Runner* r = Make();
  r->StartRoutine(r->WaitFlag());
  // Unlike the first step of a routine, the condition is not tried inside the start, not even
  // once.
  EXPECT_EQ(r->polls, 0);
  runtime.StepFrames(3);
  EXPECT_EQ(r->polls, 3);
  r->flag = true;
  runtime.StepFrames(2);
  // Frame 4 finds the flag set, resumes the routine and ends the wait, so frame 5 tests nothing
  // and the count stays at 4.
  EXPECT_EQ(r->polls, 4);
  EXPECT_THAT(log, ElementsAre("flag@4"));
}

TEST_F(RoutineFixture, SecondsOfGameTimeAtThirtyFramesPerSecond) {
  // Frame k has game time (k - 1) / 30, so one second from before frame 1 is frame 31.
  struct Case {
    double seconds;
    const char* expected;
  };
  // Later starts happen after a frame, so half a second is then 15 frames on.
  for (Case c : {Case{1.0, "woke@31"}, Case{0.0, "woke@1"}, Case{0.5, "woke@15"}}) {
    runtime.Clear();
    log.clear();
    // Taken after the Clear and subtracted from the logged frame, so the expected numbers count
    // frames from the start of each case, wherever the frame counter stands.
    const int base = Time::frameCount();
    Runner* r = Make();
    r->StartRoutine(r->Sleep(c.seconds));
    // Must exceed the longest wait, 31 frames. The size check below then also shows that the
    // routine woke exactly once.
    runtime.StepFrames(40);
    ASSERT_EQ(log.size(), 1u) << c.seconds;
    // Skips the five characters of "woke@" and leaves the frame number.
    const int woke = std::stoi(log[0].substr(5)) - base;
    EXPECT_EQ("woke@" + std::to_string(woke), c.expected) << c.seconds;
  }
}

TEST_F(RoutineFixture, WaitingOnAnotherRoutineEndsWhenItEnds) {
  Runner* r = Make();
  RoutineHandle inner = r->StartRoutine(r->Steps());
  struct Waiter : Component {
    std::vector<std::string>* log = nullptr;
    Routine Wait(RoutineHandle h) {
      co_await h;
      log->push_back("after@" + std::to_string(Time::frameCount()));
    }
  };
  auto* w = GameObject::Create("w")->AddComponent<Waiter>();
  w->log = &log;
  // The waiter resumes in frame 2, the frame in which the inner routine takes its last step, and
  // its line comes after that step's line.
  w->StartRoutine(w->Wait(inner));
  runtime.StepFrames(4);
  EXPECT_THAT(log, ElementsAre("step0", "step1@1", "step2@2", "after@2"));
}

// A service that answers in step 2 of a chosen frame, as the backends do.
struct LaterService {
  std::function<void(const std::string&)> pending;
  int answerAt = 0;
  void Ask(std::function<void(const std::string&)> done, int frame) {
    pending = std::move(done);
    answerAt = frame;
  }
  void Pump() {
    // The frame must match exactly, so a request for a frame already past is never answered. The
    // exchange empties pending before the call, so an answer is given once and the callback could
    // ask again without its new request being wiped.
    if (pending && Time::frameCount() == answerAt) std::exchange(pending, nullptr)("saved");
  }
};

TEST_F(RoutineFixture, AnAnswerResumesInTheFrameOfItsCallbackAndOutlivesTheRoutine) {
  LaterService service;
  // The pump refers to the local service, which therefore has to live through each Step below.
  runtime.AddPump([&] { service.Pump(); });
  struct Asker : Component {
    LaterService* service = nullptr;
    std::vector<std::string>* log = nullptr;
    Routine Ask(int frame) {
      Answer<std::string> answer;
      // The extra function runs before the waiting routine resumes, as "then saved" precedes
      // "saved@3". It captures a copy of the log pointer instead of the component, so it can still
      // run when the component is gone.
      service->Ask(
          answer.Callback([log = log](const std::string& v) { log->push_back("then " + v); }),
          frame);
      const std::string value = co_await answer;
      log->push_back(value + "@" + std::to_string(Time::frameCount()));
    }
  };
  auto* asker = GameObject::Create("asker")->AddComponent<Asker>();
  asker->service = &service;
  asker->log = &log;
  asker->StartRoutine(asker->Ask(3));
  runtime.StepFrames(5);
  EXPECT_THAT(log, ElementsAre("then saved", "saved@3"));

  // The routine's component goes before the answer comes: the callback still runs safely.
  log.clear();
  // Five frames have passed, so the answer is due in frame 7, while the object is destroyed at the
  // end of frame 6. Only the callback's line appears; the routine never gets to log the value.
  asker->StartRoutine(asker->Ask(Time::frameCount() + 2));
  Object::Destroy(asker->gameObject());
  runtime.StepFrames(4);
  EXPECT_THAT(log, ElementsAre("then saved"));

  // A callback without arguments, such as a button's.
  Answer<void> tapped;
  auto tap = tapped.Callback();
  EXPECT_FALSE(tapped.answered());
  // No routine waits here: the callback alone marks the answer as given.
  tap();
  EXPECT_TRUE(tapped.answered());
}

TEST_F(RoutineFixture, RoutinesEndWithTheirComponentOrDeactivation) {
  // Destruction waits for the end of the frame, so a destroyed owner's routine has one more
  // step; deactivation ends it at once.
  struct Case {
    const char* name;
    // Lines in the log at the end, including the tick from the frame before the routine is ended:
    // 1 + 1 for destruction, 1 + 0 for the other cases.
    std::size_t ticks;
    std::function<void(Runner*)> end;
  };
  const Case cases[] = {
      {"destroy object", 2, [](Runner* r) { Object::Destroy(r->gameObject()); }},
      {"destroy component", 2, [](Runner* r) { Object::Destroy(r); }},
      {"deactivate object", 1, [](Runner* r) { r->gameObject()->SetActive(false); }},
      {"deactivate parent", 1,
       [](Runner* r) {
         // The runner's own object stays switched on; an inactive parent is enough to end its
         // routines.
         GameObject* p = GameObject::Create("parent");
         r->transform()->SetParent(p->transform());
         p->SetActive(false);
       }},
      {"stop all", 1, [](Runner* r) { r->StopAllRoutines(); }},
  };
  for (const Case& c : cases) {
    log.clear();
    Runner* r = Make();
    RoutineHandle h = r->StartRoutine(r->Forever());
    runtime.Step();
    // Runners of earlier cases may still exist and share this log, so a routine that had survived
    // its case would show up here as a second tick.
    ASSERT_THAT(log, ElementsAre("tick")) << c.name;
    c.end(r);
    runtime.StepFrames(3);
    EXPECT_EQ(log.size(), c.ticks) << c.name;
    EXPECT_TRUE(h.done()) << c.name;
  }
}

TEST_F(RoutineFixture, DisablingTheComponentKeepsItsRoutines) {
  Runner* r = Make();
  r->StartRoutine(r->Forever());
  // Only deactivating the object ends a routine; with just the component disabled it still ticks
  // once in each of the two frames.
  r->SetEnabled(false);
  runtime.StepFrames(2);
  EXPECT_THAT(log, ElementsAre("tick", "tick"));
}

TEST_F(RoutineFixture, RoutineCannotStartOnAnInactiveObject) {
  Runner* r = Make();
  r->gameObject()->SetActive(false);
  // Calling Steps only creates the coroutine. Its body does not run, so even "step0" is absent,
  // and the handle is done from the beginning.
  RoutineHandle h = r->StartRoutine(r->Steps());
  EXPECT_TRUE(h.done());
  EXPECT_TRUE(log.empty());
}

// A routine that deactivates its own object mid-step must end cleanly after that step.
struct SelfStopper : Component {
  int after = 0;
  Routine Run() {
    co_await NextFrame{};
    // This ends the routine while its own code is running, so the coroutine has to stay alive
    // until the next wait is reached.
    gameObject()->SetActive(false);
    ++after;  // the step finishes
    co_await NextFrame{};
    ++after;  // never reached
  }
};

TEST_F(RoutineFixture, RoutineThatDeactivatesItsObjectFinishesOnlyItsStep) {
  auto* s = GameObject::Create("s")->AddComponent<SelfStopper>();
  RoutineHandle h = s->StartRoutine(s->Run());
  runtime.StepFrames(3);
  // The object is only inactive, not destroyed, so its counter can still be read.
  EXPECT_EQ(s->after, 1);
  EXPECT_TRUE(h.done());
}

TEST_F(RoutineFixture, RoutineOnASurvivingObjectGoesOnThroughASceneLoad) {
  Scenes::Register("plain", [](Scene) { GameObject::Create("thing"); });
  Runner* keeper = Make("keeper");
  Object::DontDestroyOnLoad(keeper->gameObject());
  Runner* local = Make("local");
  keeper->StartRoutine(keeper->Forever());
  local->StartRoutine(local->Forever());
  Scenes::LoadAsync("plain");
  runtime.Step();  // both tick, then the load replaces the scene at the end of the frame
  EXPECT_EQ(log.size(), 2u);
  runtime.StepFrames(2);
  // The tick lines look alike, so the count tells them apart: 2 from the first frame plus 1 from
  // each of the next two. It would be 6 if both routines went on and 2 if neither did.
  EXPECT_EQ(log.size(), 4u) << "only the survivor's routine goes on";
}

}  // namespace
}  // namespace pa::testing
