/*
 * Checks that push events are logged once, however many PushObject components come and go. A fake
 * cloud keeps the handlers in maps and calls them on demand, and the log capture counts the
 * resulting lines. The fixture builds the component through a scene, so that loading the scene
 * again makes a second copy as in the running game. The static _isInitialized flag outlives a
 * test, which is why it is cleared on both sides.
 */
#include "game/account/push_object.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/log_capture.h"
#include "engine/runtime.h"
#include "support/fake_cloud.h"

namespace {

// Push events handed in by the test and delivered at the next pump, as a backend does.
class PushCloud : public FakeCloud {
 public:
  int AddRegistrationHandler(RegistrationHandler h) override {
    // Both kinds of handler draw ids from one counter, so an id is in at most one map and
    // RemoveHandler can erase it from both without hitting the wrong handler.
    registration[++last] = std::move(h);
    return last;
  }
  int AddNotificationHandler(NotificationHandler h) override {
    notification[++last] = std::move(h);
    return last;
  }
  void RemoveHandler(int id) override {
    registration.erase(id);
    notification.erase(id);
  }
  void Register(std::optional<std::string> error) {
    // Walks a copy of the map, so a handler may add or remove handlers during the call without
    // invalidating the loop. Delivery is immediate, and tests can check the log without stepping a
    // frame.
    for (auto& [id, h] : std::map(registration))
      h(error);
  }
  void Notify(const std::string& payload) {
    for (auto& [id, h] : std::map(notification))
      h(payload);
  }

  std::map<int, RegistrationHandler> registration;
  std::map<int, NotificationHandler> notification;
  int last = 0;
};

class PushObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the scene is built: with the flag left set by an earlier test, the first
    // component would pass for a copy.
    PushObject::_isInitialized = false;
    pa::InstallServices({.cloud = &cloud});
    runtime = std::make_unique<pa::Runtime>();
    pa::Scenes::Register("holder", [](pa::Scene) {
      pa::GameObject::Create("PushObject")->AddComponent<PushObject>();
    });
    pa::Scenes::Register("other", [](pa::Scene) { pa::GameObject::Create("Other"); });
    ASSERT_TRUE(runtime->LoadFirstScene("holder"));
    runtime->Step();
  }
  void TearDown() override {
    // The runtime goes first, while the cloud is still installed for the components that are torn
    // down with it.
    runtime.reset();
    pa::InstallServices({});
    PushObject::_isInitialized = false;
  }
  void Load(const char* scene) {
    pa::Scenes::LoadAsync(scene);
    // A scene load is asynchronous and needs a few frames to complete.
    runtime->StepFrames(3);
  }
  int Count(const std::string& line) {
    int n = 0;
    for (const auto& l : log.lines())
      n += l == line;
    return n;
  }

  PushCloud cloud;
  std::unique_ptr<pa::Runtime> runtime;
  pa::LogCapture log;
};

TEST_F(PushObjectTest, RegistrationLogsOneLineForSuccessOrFailure) {
  cloud.Register(std::nullopt);
  cloud.Register(std::string("no device token"));
  EXPECT_EQ(Count("OnRegistrationSucceeded"), 1);
  EXPECT_EQ(Count("OnRegistrationFailed:no device token"), 1);
  cloud.Notify(R"({"alert":"hello"})");
  EXPECT_EQ(Count("OnNotificationReceived"), 1);
}

TEST_F(PushObjectTest, LoadingItsSceneAgainLeavesOneListenerThatSurvivesLoads) {
  // Leaving for a scene without the component tests that the listener survives. The two loads
  // after it each build another copy, which must not register.
  Load("other");
  Load("holder");
  Load("holder");
  EXPECT_EQ(cloud.notification.size(), 1u);
  EXPECT_EQ(cloud.registration.size(), 1u);
  cloud.Notify("{}");
  EXPECT_EQ(Count("OnNotificationReceived"), 1);
}

TEST_F(PushObjectTest, ACopyHearsNothingEvenBeforeItIsGone) {
  // The copy made by a second load is destroyed at the end of a frame; an event delivered
  // before then must still be logged once.
  pa::GameObject::Create("Copy")->AddComponent<PushObject>();
  cloud.Notify("{}");
  EXPECT_EQ(Count("OnNotificationReceived"), 1);
  runtime->Step();
  EXPECT_EQ(pa::GameObject::Find("Copy"), nullptr);
}

TEST_F(PushObjectTest, ADisabledListenerHearsNothing) {
  pa::GameObject* holder = pa::GameObject::Find("PushObject");
  ASSERT_NE(holder, nullptr);
  holder->SetActive(false);
  // Deactivating removes the handler from the cloud rather than ignoring its events. Reactivating
  // has to register exactly once, or the line below would be logged twice.
  EXPECT_TRUE(cloud.notification.empty());
  holder->SetActive(true);
  cloud.Notify("{}");
  EXPECT_EQ(Count("OnNotificationReceived"), 1);
}

}  // namespace
