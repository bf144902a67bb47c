// The real window on a virtual display: input pushed through SDL's event queue reaches the
// game as pointer, focus and pause notifications; the window's frame can be photographed.

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/sdl/sdl_presenter.h"
#include "platform/engine.h"

namespace pa::sdl {
namespace {

// Shared by the probe component, which writes to it, and the tests, which read it. It outlives
// each test, so SetUp has to empty it.
std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

// Writes each notification into the journal as a short word, so a test can compare both the kind
// and the order of what arrived.
class PointerProbe : public Component, public IPointerDownHandler, public IPointerClickHandler {
 public:
  void OnPointerDown(PointerEventData& e) override {
    Journal().push_back("down " + std::to_string(e.pointerId()));
  }
  void OnPointerClick(PointerEventData& e) override {
    Journal().push_back("click " + std::to_string(e.pointerId()));
  }
  void OnApplicationFocus(bool focused) override {
    Journal().push_back(focused ? "focus" : "blur");
  }
  void OnApplicationPause(bool paused) override {
    Journal().push_back(paused ? "pause" : "resume");
  }
};

// A full-screen blue button.
void BuildScene(Scene) {
  GameObject* cam = GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<Camera>()->SetOrthographicSize(8);
  GameObject* canvas = GameObject::CreateUI("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* button = GameObject::CreateUI("Button", canvas->transform());
  // Stretched over the whole canvas, so a press in the middle of the window lands on the button
  // whatever the window's size.
  static_cast<RectTransform*>(button->transform())->Stretch();
  button->AddComponent<Image>()->SetColor({0, 0, 1, 1});
  button->AddComponent<PointerProbe>();
}

// Opens a real window with the test scene for each test and leaves the event queue and the journal
// empty. If an ASSERT here fails, the test body is skipped.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Journal().clear();
    Scenes::Register("window-test", BuildScene);
    std::string error;
    SdlOptions options;
    auto presenter = MakeSdlPresenter(options, error);
    ASSERT_TRUE(presenter) << error;
    runtime_ = std::make_unique<Runtime>(RuntimeOptions{}, std::move(presenter));
    ASSERT_TRUE(runtime_->LoadFirstScene("window-test"));
    runtime_->StepFrames(3);
    // Pumping first brings the waiting system events into SDL's queue, where the flush can drop
    // them. The frame after it runs before the journal is cleared, so whatever start-up still
    // causes does not reach the test.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the window manager's own focus events
    runtime_->StepFrames(1);
    Journal().clear();
  }
  // Destroys the runtime together with the presenter moved into it before the next test makes its
  // own.
  void TearDown() override { runtime_.reset(); }

  // SDL copies the event into its queue, so a local one is enough. 1 means it was added; 0 means
  // an event filter dropped it, and a negative value is an error.
  static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  // The last argument is the mouse id: 0 stands for a real mouse here, and SDL_TOUCH_MOUSEID marks
  // a mouse event that SDL made from a touch.
  static SDL_Event Button(Uint32 type, int x, int y, Uint32 which) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
  }
  static SDL_Event Window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
  }

  std::unique_ptr<Runtime> runtime_;
};

TEST_F(WindowTest, OpensThePortraitWindow) {
  Vector2Int size = runtime_->presenter().InitialScreenSize();
  EXPECT_GE(size.x, 450);
  EXPECT_GE(size.y, 800);
  // Multiplying crosswise checks the 9:16 shape without integer division: 450 * 16 and 800 * 9 are
  // both 7200.
  EXPECT_EQ(size.x * 16, size.y * 9);
}

TEST_F(WindowTest, AClickArrivesAsPointerZero) {
  // 225, 400 is the middle of a 450 x 800 window. Press and release are both queued before the
  // first frame, so this also covers a click shorter than a frame.
  Push(Button(SDL_MOUSEBUTTONDOWN, 225, 400, 0));
  Push(Button(SDL_MOUSEBUTTONUP, 225, 400, 0));
  runtime_->StepFrames(2);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"down 0", "click 0"}));
}

TEST_F(WindowTest, ATouchIsOnePointerWithItsFingerId) {
  SDL_Event down{};
  down.type = SDL_FINGERDOWN;
  down.tfinger.fingerId = 42;
  // SDL gives finger positions as fractions of the window, so 0.5 is the middle.
  down.tfinger.x = 0.5f;
  down.tfinger.y = 0.5f;
  SDL_Event up = down;
  up.type = SDL_FINGERUP;
  Push(down);
  // SDL's synthetic mouse copy of the same touch.
  Push(Button(SDL_MOUSEBUTTONDOWN, 225, 400, SDL_TOUCH_MOUSEID));
  Push(up);
  Push(Button(SDL_MOUSEBUTTONUP, 225, 400, SDL_TOUCH_MOUSEID));
  runtime_->StepFrames(2);
  // One press and one click, so the mouse copy added nothing. SDL's finger id of 42 is not passed
  // on: the first finger arrives as pointer 1, apart from the mouse's 0.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"down 1", "click 1"}));
}

TEST_F(WindowTest, WindowEventsBecomeFocusAndPause) {
  Push(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  Push(Window(SDL_WINDOWEVENT_MINIMIZED));
  // A frame runs between the two pairs, so leaving and coming back are handled in separate frames.
  // The journal must keep the order in which the events were pushed.
  runtime_->StepFrames(1);
  Push(Window(SDL_WINDOWEVENT_RESTORED));
  Push(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
  runtime_->StepFrames(1);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
  Push(Window(SDL_WINDOWEVENT_CLOSE));
  runtime_->StepFrames(1);
  // Closing the window just sets a request that the runtime reports; the test can still use the
  // runtime afterwards.
  EXPECT_TRUE(runtime_->quitRequested());
}

TEST_F(WindowTest, TheDrawnFrameCanBePhotographed) {
  // The test does not create this folder, so the screenshot has to.
  auto dir = std::filesystem::temp_directory_path() /
             ("pa_window_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::string path = (dir / "window.png").string(), error;
  ASSERT_TRUE(runtime_->presenter().Screenshot(path, error)) << error;
  // Checks that a file with real content was written, not what the picture shows.
  EXPECT_GT(std::filesystem::file_size(path), 100u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pa::sdl
