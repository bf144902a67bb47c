#pragma once

// Reading UTF-8 one code point at a time, as text entries and the text face see it.

#include <cstddef>
#include <string_view>

namespace pa {

// The code point of `text` at `at`, moving `at` past it; false (and `at` kept) when the bytes
// there are not UTF-8: a cut sequence, an overlong form, a surrogate or a value past Unicode.
inline bool NextCodePoint(std::string_view text, std::size_t& at, char32_t& out) {
  if (at >= text.size()) return false;
  const auto c = static_cast<unsigned char>(text[at]);
  const int extra = c < 0x80             ? 0
                    : (c & 0xE0) == 0xC0 ? 1
                    : (c & 0xF0) == 0xE0 ? 2
                    : (c & 0xF8) == 0xF0 ? 3
                                         : -1;
  if (extra < 0 || at + extra >= text.size()) return false;
  char32_t code = extra == 0 ? c : c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto cc = static_cast<unsigned char>(text[at + k]);
    if ((cc & 0xC0) != 0x80) return false;
    code = (code << 6) | (cc & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (code < kMin[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  at += static_cast<std::size_t>(extra) + 1;
  out = code;
  return true;
}

}  // namespace pa
