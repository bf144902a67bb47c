// The whole chain: a scene built with the engine, its draw list, the headless presenter's
// screenshot through SDL's software renderer, the PNG on disk.

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <vector>

#include "engine/runtime.h"
#include "engine/sdl/sdl_presenter.h"
#include "platform/engine.h"

namespace pa::sdl {
namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::array<int, 3> At(int x, int y) const {
    const std::uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
  }
};

Picture ReadPng(const std::string& path) {
  Picture pic;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return pic;
  image.format = PNG_FORMAT_RGBA;
  pic.rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pic.rgba.data(), 0, nullptr)) {
    pic.width = static_cast<int>(image.width);
    pic.height = static_cast<int>(image.height);
  }
  return pic;
}

SpriteRef Square(Color c) {
  auto tex = std::make_shared<Texture>("square", 16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      std::uint8_t* p = tex->PixelAt(x, y);
      p[0] = static_cast<std::uint8_t>(c.r * 255);
      p[1] = static_cast<std::uint8_t>(c.g * 255);
      p[2] = static_cast<std::uint8_t>(c.b * 255);
      p[3] = 255;
    }
  return Resources::MakeSprite(tex, 16);
}

// 1536 x 2048: a camera narrowed to the 9:16 design (75 % of the width), a red unit square at
// (2, 3), a gauge at 50 % and a Japanese label.
void BuildScene(Scene) {
  GameObject* cam = GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform()->SetPosition({0, 0, -10});
  auto* camera = cam->AddComponent<Camera>();
  camera->SetOrthographicSize(8);
  camera->SetRect({0.125f, 0, 0.75f, 1});
  camera->SetBackgroundColor({0.2f, 0.6f, 0.3f, 1});

  GameObject* square = GameObject::Create("Square");
  square->transform()->SetPosition({2, 3, 0});
  square->AddComponent<SpriteRenderer>()->SetSprite(Square({1, 0, 0, 1}));

  GameObject* canvas = GameObject::CreateUI("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* gauge = GameObject::CreateUI("Gauge", canvas->transform());
  static_cast<RectTransform*>(gauge->transform())
      ->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -500}, {600, 60});
  auto* fill = gauge->AddComponent<Image>();
  fill->SetColor({1, 1, 0, 1});
  fill->SetType(Image::Type::Filled);
  fill->SetFillAmount(0.5f);

  GameObject* label = GameObject::CreateUI("Label", canvas->transform());
  static_cast<RectTransform*>(label->transform())
      ->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 500}, {800, 120});
  auto* text = label->AddComponent<Text>();
  text->SetText("経験値を獲得しました");
  text->SetFontSize(60);
  text->SetColor({1, 1, 1, 1});
}

TEST(ScenePicture, HeadlessScreenshotShowsTheScene) {
  InstallHeadlessRenderer();
  Scenes::Register("picture-test", BuildScene);
  Runtime runtime({}, MakeHeadlessPresenter({1536, 2048}));
  ASSERT_TRUE(runtime.LoadFirstScene("picture-test"));
  runtime.StepFrames(2);
  auto dir = std::filesystem::temp_directory_path() /
             ("pa_picture_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::string path = (dir / "scene.png").string(), error;
  ASSERT_TRUE(runtime.presenter().Screenshot(path, error)) << error;
  Picture pic = ReadPng(path);
  ASSERT_EQ(pic.width, 1536);
  ASSERT_EQ(pic.height, 2048);

  // Bars left and right of the 1152-pixel-wide viewport, the background inside it.
  EXPECT_EQ(pic.At(50, 1024), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(pic.At(1500, 1024), (std::array<int, 3>{0, 0, 0}));
  EXPECT_NEAR(pic.At(400, 1024)[1], 153, 3);
  // 2048 pixels show 16 units: 128 a unit. The square's centre is 2 right, 3 up of the middle.
  EXPECT_EQ(pic.At(768 + 256, 1024 - 384), (std::array<int, 3>{255, 0, 0}));
  // The gauge: its box is centred 500 design units below the middle, half of it filled.
  float scale = 2048.0f / 1600.0f;
  int gy = static_cast<int>(1024 + 500 * scale);
  int left = static_cast<int>(768 - 300 * scale), right = static_cast<int>(768 + 300 * scale);
  EXPECT_EQ(pic.At(left + 10, gy), (std::array<int, 3>{255, 255, 0}));
  EXPECT_EQ(pic.At(768 - 10, gy), (std::array<int, 3>{255, 255, 0}));
  EXPECT_NE(pic.At(768 + 10, gy), (std::array<int, 3>{255, 255, 0}));
  EXPECT_NE(pic.At(right - 10, gy), (std::array<int, 3>{255, 255, 0}));
  // The label drew light pixels in its box.
  int lit = 0;
  int ly = static_cast<int>(1024 - 500 * scale);
  for (int y = ly - 60; y < ly + 60; ++y)
    for (int x = 268; x < 1268; ++x)
      lit += pic.At(x, y)[0] > 200 && pic.At(x, y)[2] > 200;
  EXPECT_GT(lit, 1000);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pa::sdl
