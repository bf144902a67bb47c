#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sdl/sdl_presenter.h"

namespace pa::sdl {
namespace {

// A presenter on a virtual clock that only notes the pictures asked of it.
class NotingPresenter : public Presenter {
 public:
  std::vector<std::string>* shots;
  explicit NotingPresenter(std::vector<std::string>* s) : shots(s) {}
  Vector2Int InitialScreenSize() const override { return {90, 160}; }
  double SecondsToNextFrame(int) override { return 0; }
  double BeginFrame(int fps) override { return 1.0 / fps; }
  void PollInput(InputSink&) override {}
  bool WantsDraw() const override { return false; }
  void Draw(const DrawList&) override {}
  bool Screenshot(const std::string& path, std::string&) override {
    shots->push_back(path);
    return true;
  }
};

TEST(PeriodicScreenshots, TakesOnePictureEveryPeriodNamedByFrame) {
  std::vector<std::string> shots;
  auto presenter =
      WithPeriodicScreenshots(std::make_unique<NotingPresenter>(&shots), 0.5, "pictures");
  // 31 frames at 30 per second: a picture after the first frame, then every 15 frames.
  for (int frame = 0; frame < 32; ++frame)
    presenter->BeginFrame(30);
  EXPECT_EQ(shots,
            (std::vector<std::string>{"pictures/frame_000001.png", "pictures/frame_000016.png",
                                      "pictures/frame_000031.png"}));
  std::string error;
  EXPECT_TRUE(presenter->Screenshot("asked.png", error));  // still reaches the inner one
  EXPECT_EQ(shots.back(), "asked.png");
}

TEST(PeriodicScreenshots, WithoutAPeriodTheInnerPresenterIsUsedAsItIs) {
  std::vector<std::string> shots;
  auto inner = std::make_unique<NotingPresenter>(&shots);
  Presenter* raw = inner.get();
  auto presenter = WithPeriodicScreenshots(std::move(inner), 0, "pictures");
  EXPECT_EQ(presenter.get(), raw);
}

}  // namespace
}  // namespace pa::sdl
