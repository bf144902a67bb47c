/*
 * Checks the PNG writer by reading its file back with libpng, and the window size parser with a
 * table of texts. The writer tests work in a folder from TempDir, which each removes at its end.
 * Refusals are checked by their error text as well as by the returned false.
 */
#include "engine/sdl/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <vector>

#include "engine/sdl/sdl_presenter.h"

namespace pa::sdl {
namespace {

// Returns a path that does not exist yet. The seed and the test name keep tests apart, and the
// removal clears what an earlier run with the same seed left behind. A test that needs the folder
// must create it.
std::filesystem::path TempDir() {
  auto dir = std::filesystem::temp_directory_path() /
             ("pa_png_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(dir);
  return dir;
}

TEST(PngWriter, WritesWhatReadsBack) {
  std::vector<std::uint8_t> pixels(3 * 2 * 4);
  // The 24 bytes run 0, 10, ... 230, all different and within a byte, so a swapped channel, pixel
  // or row would change the result. Alpha varies too.
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint8_t>(i * 10);
  auto dir = TempDir();
  // Neither folder exists, so the writer has to create both levels.
  std::string path = (dir / "deep" / "shot.png").string();
  std::string error;
  // The stride of 12 bytes is 3 pixels of 4 bytes, with no padding between rows.
  ASSERT_TRUE(WritePng(path, 3, 2, pixels.data(), 12, error)) << error;
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  // Must come after the header is read, which sets the file's own format, and before
  // PNG_IMAGE_SIZE, which computes the buffer size from it.
  image.format = PNG_FORMAT_RGBA;
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
  EXPECT_EQ(back, pixels);
  std::filesystem::remove_all(dir);
}

TEST(PngWriter, RefusesWithAReason) {
  std::string error;
  std::vector<std::uint8_t> pixel(4);
  EXPECT_FALSE(WritePng("unused.png", 0, 5, pixel.data(), 4, error));
  EXPECT_NE(error.find("nothing to write"), std::string::npos);
  auto dir = TempDir();
  std::filesystem::create_directories(dir);
  std::string blocked = (dir / "file").string();
  {
    std::FILE* f = std::fopen(blocked.c_str(), "w");
    std::fclose(f);
  }
  // Emptied so that the check below sees a reason from this call and not the one left by the first
  // refusal.
  error.clear();
  // A folder that cannot exist: its parent is a file.
  EXPECT_FALSE(WritePng(blocked + "/shot.png", 1, 1, pixel.data(), 4, error));
  EXPECT_FALSE(error.empty());
  std::filesystem::remove_all(dir);
}

TEST(WindowSize, ParsesOnlyWholeSizes) {
  struct Case {
    const char* text;
    bool ok;
    Vector2Int size;
    const char* reason = "";
  };
  for (const Case& c :
       {Case{"450x800", true, {450, 800}}, Case{"1080x1920", true, {1080, 1920}},
        Case{"64x64", true, {64, 64}}, Case{"450x", false, {}}, Case{"x800", false, {}},
        Case{"450x800x2", false, {}}, Case{" 450x800", false, {}}, Case{"-450x800", false, {}},
        Case{"16384x16384", true, {16384, 16384}},
        Case{"16385x800", false, {}, "no window larger than 16384"},
        Case{"99999x800", false, {}, "no window larger than 16384"},
        Case{"63x800", false, {}, "at least 64"}, Case{"450*800", false, {}, "WxH"}}) {
    // Starts at a size that no accepted case expects, so a parser that returns true without
    // setting it fails. The cases sit on both limits: 64 and 16384 pass, 63 and 16385 do not.
    Vector2Int size{1, 1};
    std::string error;
    EXPECT_EQ(ParseWindowSize(c.text, size, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_TRUE(size == c.size) << c.text;
    } else {
      EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    }
  }
}

}  // namespace
}  // namespace pa::sdl
