#pragma once

#include <string>

namespace pa::sdl {

// The font file to draw text with. A setting (command line or PA_FONT in the environment)
// wins; otherwise fontconfig is asked for a face that covers Japanese (fonts-vlgothic's VL PGothic
// first), or the face a build packages with it (the web page). Empty with a reason in `error` when
// there is none.
std::string FindJapaneseFont(const std::string& setting, std::string& error);

}  // namespace pa::sdl
