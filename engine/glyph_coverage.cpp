// Which characters the text face draws, as the composition root tells it.

#include <utility>

#include "platform/engine/ui.h"
#include "platform/engine/utf8.h"

namespace pa {
namespace {

std::function<bool(char32_t)>& Coverage() {
  static std::function<bool(char32_t)> provides;
  return provides;
}

}  // namespace

void SetGlyphCoverage(std::function<bool(char32_t)> provides) {
  Coverage() = std::move(provides);
}

bool CanDrawText(std::string_view utf8) {
  const auto& provides = Coverage();
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t code = 0;
    if (!NextCodePoint(utf8, at, code)) return false;
    if (provides && !provides(code)) return false;
  }
  return true;
}

}  // namespace pa
