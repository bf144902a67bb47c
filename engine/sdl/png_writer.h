#pragma once

#include <cstdint>
#include <string>

namespace pa::sdl {

// Writes RGBA8 pixels (rows from the top, `pitch` bytes apart) as a PNG file. The file appears
// whole or not at all: it is written beside the target and renamed into place.
bool WritePng(const std::string& path, int width, int height, const std::uint8_t* rgba, int pitch,
              std::string& error);

}  // namespace pa::sdl
