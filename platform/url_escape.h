#pragma once

// Percent-encoding of a text for a web address's query (RFC 3986): every byte but the
// unreserved letters, digits and "-._~" becomes %XX, so UTF-8 text passes as its bytes.

#include <string>
#include <string_view>

namespace pa {

inline std::string UrlEscape(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
  }
  return out;
}

}  // namespace pa
