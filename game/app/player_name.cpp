#include "game/app/player_name.h"

#include <vector>

#include "platform/engine.h"
#include "platform/engine/utf8.h"

namespace {

// The code points of `text`, each with where it starts; false when it is not UTF-8.
bool Decode(std::string_view text, std::vector<char32_t>& codes, std::vector<std::size_t>& starts) {
  for (std::size_t at = 0; at < text.size();) {
    starts.push_back(at);
    char32_t code = 0;
    if (!pa::NextCodePoint(text, at, code)) return false;
    codes.push_back(code);
  }
  starts.push_back(text.size());
  return true;
}

bool IsBlank(char32_t c) {
  return c == U' ' || c == U'\t' || c == 0xA0 || c == 0x3000;
}

// Controls, and the invisible characters that change how a name reads (joiners, direction
// marks and overrides, variation selectors, tags): a name must look like what it is.
bool IsControlOrFormat(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
         (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
         (c >= 0xE0000 && c <= 0xE01EF);
}

// The code points from `from` to `to` once the blanks at either end are left out.
void Trim(const std::vector<char32_t>& codes, std::size_t& from, std::size_t& to) {
  from = 0;
  to = codes.size();
  while (from < to && IsBlank(codes[from]))
    ++from;
  while (to > from && IsBlank(codes[to - 1]))
    --to;
}

}  // namespace

int PlayerNameLength(std::string_view typed) {
  std::vector<char32_t> codes;
  std::vector<std::size_t> starts;
  if (!Decode(typed, codes, starts)) {
    int n = 0;
    for (const unsigned char c : typed)
      n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
  }
  std::size_t from = 0, to = 0;
  Trim(codes, from, to);
  return static_cast<int>(to - from);
}

PlayerNameCheck CheckPlayerName(std::string_view typed) {
  PlayerNameCheck check;
  std::vector<char32_t> codes;
  std::vector<std::size_t> starts;
  if (!Decode(typed, codes, starts)) {
    check.problem = NAME_CONTROL_TEXT;
    return check;
  }
  std::size_t from = 0, to = 0;
  Trim(codes, from, to);
  if (from == to) {
    check.problem = NAME_EMPTY_TEXT;
    return check;
  }
  for (std::size_t i = from; i < to; ++i) {
    if (IsControlOrFormat(codes[i])) {
      check.problem = NAME_CONTROL_TEXT;
      return check;
    }
  }
  if (to - from > static_cast<std::size_t>(PLAYER_NAME_LIMIT)) {
    check.problem = NAME_TOO_LONG_TEXT;
    return check;
  }
  const std::string name(typed.substr(starts[from], starts[to] - starts[from]));
  if (!pa::CanDrawText(name)) {
    check.problem = NAME_UNDRAWABLE_TEXT;
    return check;
  }
  check.name = name;
  return check;
}
