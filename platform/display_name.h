#pragma once

// The rule every display name follows, in the game and in the backends that store it: blanks at
// either end do not count, something must be left, at most `limit` characters, and no control
// or invisible format character, so a name shows as what it is wherever it is printed.

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/engine/utf8.h"

namespace pa {

inline bool IsNameBlank(char32_t c) {
  return c == U' ' || c == U'\t' || c == 0xA0 || c == 0x3000;
}

// Controls, and the invisible characters that change how a name reads (joiners, direction
// marks and overrides, variation selectors, tags).
inline bool IsControlOrFormat(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
         (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
         (c >= 0xE0000 && c <= 0xE01EF);
}

enum class NameProblem { None, Empty, TooLong, Forbidden };

struct DisplayNameCheck {
  NameProblem problem = NameProblem::None;
  std::string_view trimmed;  // the name without its outer blanks, when accepted
};

// Text that is not UTF-8 counts as forbidden characters.
inline DisplayNameCheck CheckDisplayName(std::string_view text, std::size_t limit) {
  std::vector<char32_t> codes;
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size();) {
    starts.push_back(at);
    char32_t code = 0;
    if (!NextCodePoint(text, at, code)) return {NameProblem::Forbidden, {}};
    codes.push_back(code);
  }
  starts.push_back(text.size());
  std::size_t from = 0, to = codes.size();
  while (from < to && IsNameBlank(codes[from]))
    ++from;
  while (to > from && IsNameBlank(codes[to - 1]))
    --to;
  if (from == to) return {NameProblem::Empty, {}};
  for (std::size_t i = from; i < to; ++i)
    if (IsControlOrFormat(codes[i])) return {NameProblem::Forbidden, {}};
  if (to - from > limit) return {NameProblem::TooLong, {}};
  return {NameProblem::None, text.substr(starts[from], starts[to] - starts[from])};
}

}  // namespace pa
