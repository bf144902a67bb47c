/*
 * Writes the pixels to a temporary file through libpng's simplified API, then renames it over the
 * target. A failed write or rename removes the temporary file and returns a reason.
 */
#include "engine/sdl/png_writer.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace pa::sdl {

bool WritePng(const std::string& path, int width, int height, const std::uint8_t* rgba, int pitch,
              std::string& error) {
  if (width <= 0 || height <= 0 || !rgba) {
    error = "nothing to write (" + std::to_string(width) + "x" + std::to_string(height) + ")";
    return false;
  }
  std::filesystem::path target(path);
  std::error_code ec;
  // A failure here is not reported by itself: the write below then fails, and rename sets ec anew.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  // The process id keeps two programs that write the same picture at once from sharing a
  // half-written file; the last rename wins whole.
  std::string temp = path + ".part" + std::to_string(::getpid());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  // The 0 asks for no conversion to 8 bits. The stride is counted in components, which equal bytes
  // at 8 bits a channel.
  if (!png_image_write_to_file(&image, temp.c_str(), 0, rgba, pitch, nullptr)) {
    error = std::string("cannot write ") + temp + ": " + image.message;
    png_image_free(&image);
    std::remove(temp.c_str());
    return false;
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    error = "cannot move " + temp + " to " + path + ": " + ec.message();
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace pa::sdl
