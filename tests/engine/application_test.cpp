// The application: version from the build, quitting, web addresses and the game's log.

#include <gmock/gmock.h>

#include "engine/log_capture.h"
#include "engine/url_opener.h"
#include "engine_fixture.h"

namespace pa::testing {
namespace {

// The tests step or run the inherited runtime to see what happens in which frame, and call static
// functions directly to check their results and log lines. Small local components record what ran,
// in a counter or in a list the test owns.
class ApplicationTest : public EngineTest {};

TEST_F(ApplicationTest, VersionComesFromTheBuild) {
  EXPECT_EQ(Application::version(), PROJECT_VERSION_FOR_TEST);
  EXPECT_EQ(Application::targetFrameRate(), 30);
}

TEST_F(ApplicationTest, QuitEndsTheRunAfterTheCurrentFrame) {
  struct Quitter : Component {
    int updates = 0;
    void Update() override {
      if (++updates == 3) Application::Quit();
    }
  };
  auto* q = GameObject::Create("q")->AddComponent<Quitter>();
  // Run returns only because the third Update quits; a count of 4 would mean another frame had
  // started.
  EXPECT_EQ(runtime.Run(), 0);
  EXPECT_EQ(q->updates, 3);
  EXPECT_TRUE(runtime.quitRequested());
}

TEST_F(ApplicationTest, GameLogAndHeadlessWebAddressesGoToTheLog) {
  // Must exist before the first log call, as the list below is matched whole and in order.
  LogCapture log;
  Debug::Log("ログイン失敗");
  Debug::LogWarning("careful");
  EXPECT_FALSE(Application::OpenURL("https://example.org/privacy")) << "nothing opened it";
  EXPECT_THAT(log.lines(), ::testing::ElementsAre("ログイン失敗", "careful",
                                                  "engine: open https://example.org/privacy"));
}

TEST_F(ApplicationTest, OnlyPlainWebAddressesReachTheSystemOpener) {
  struct Case {
    const char* url;
    bool openable;
  };
  // A good scheme is not enough: the https address with a line break is refused too.
  for (Case c : {Case{"https://example.org/intent/tweet?text=%E3%83%86", true},
                 Case{"http://localhost:8080/", true}, Case{"file:///etc/passwd", false},
                 Case{"--help", false}, Case{"javascript:alert(1)", false},
                 Case{"https://example.org/\nrm -rf", false}, Case{"", false}})
    EXPECT_EQ(IsOpenableUrl(c.url), c.openable) << c.url;
}

}  // namespace
}  // namespace pa::testing

namespace pa::testing {
namespace {

TEST_F(ApplicationTest, ServicePumpsRunBeforeStartEveryFrameAndKeepTheirState) {
  std::vector<std::string> order;
  // The count lives in the lambda, so running a fresh copy each frame would give "pump1" twice.
  const int token = runtime.AddPump(
      [&order, calls = 0]() mutable { order.push_back("pump" + std::to_string(++calls)); });
  struct Starter : Component {
    std::vector<std::string>* order = nullptr;
    void Start() override { order->push_back("Start"); }
  };
  // Setting the pointer after AddComponent is early enough, since Start waits for the first step.
  GameObject::Create("s")->AddComponent<Starter>()->order = &order;
  runtime.StepFrames(2);
  runtime.RemovePump(token);
  runtime.Step();
  // Frame 1 gives pump1 and Start, frame 2 pump2, and frame 3 nothing, the pump being removed.
  EXPECT_THAT(order, ::testing::ElementsAre("pump1", "Start", "pump2"));
}

}  // namespace
}  // namespace pa::testing
