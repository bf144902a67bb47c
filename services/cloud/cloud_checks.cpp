/*
 * Judges input before it is used: small predicates on names and text, and Check functions that
 * turn their verdict into a CloudError. Each Check function stops at the first thing wrong and
 * returns InvalidInput with a message, or Ok when nothing is. A CloudError tests true when it
 * holds an error, which is what lets the checks chain as "if (auto e = ...) return e". CheckQuery
 * builds on CheckClassName and CheckValue in this way. Nothing is stored between calls.
 */
#include "services/cloud/cloud_checks.h"

#include <cmath>

namespace pa::cloud {
namespace {

bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9');
}
CloudError Invalid(std::string message) {
  return CloudError::Make(CloudError::Code::InvalidInput, std::move(message));
}
// Names go into messages for the log; keep them short and printable.
std::string Shown(std::string_view name) {
  std::string out;
  for (char c : name.substr(0, 40))
    out += (c >= 0x20 && c < 0x7f) ? c : '?';
  if (name.size() > 40) out += "...";
  return out;
}

}  // namespace

bool IsValidName(std::string_view name) {
  // The test for an empty name must come first, because name[0] needs a byte to read.
  if (name.empty() || name.size() > CloudLimits::kMaxNameLength || !IsNameStart(name[0])) {
    return false;
  }
  for (char c : name) {
    if (!IsNameChar(c)) return false;
  }
  return true;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    int extra = 0;
    std::uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte sits at i + extra, so a sequence cut off by the end of the text
    // fails here, before the loop could read past it.
    if (i + extra >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      code = (code << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not text.
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin[extra] is the smallest code that needs that many bytes. C0 80 decodes to 0, below 0x80,
    // and is refused; E2 82 AC decodes to 0x20AC, above 0x800, and passes.
    if (code < kMin[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

bool IsReservedKey(std::string_view key) {
  return key == "objectId" || key == "createdAt" || key == "updatedAt" || key == "ACL" ||
         key.starts_with("_");
}

CloudError CheckClassName(std::string_view className) {
  // IsValidName accepts a leading underscore, so it has to be refused separately here.
  if (!IsValidName(className) || className.starts_with("_")) {
    return Invalid("bad class name \"" + Shown(className) + "\"");
  }
  return CloudError::Ok();
}

CloudError CheckKey(std::string_view key) {
  if (!IsValidName(key)) return Invalid("bad key name \"" + Shown(key) + "\"");
  if (IsReservedKey(key)) return Invalid("key \"" + Shown(key) + "\" is the backend's own");
  return CloudError::Ok();
}

CloudError CheckValue(std::string_view key, const CloudValue& value) {
  if (auto* s = std::get_if<std::string>(&value)) {
    if (s->size() > CloudLimits::kMaxStringBytes) {
      return Invalid("value of \"" + Shown(key) + "\" is too long (" + std::to_string(s->size()) +
                     " bytes)");
    }
    if (!IsValidUtf8(*s)) return Invalid("value of \"" + Shown(key) + "\" is not UTF-8 text");
  } else if (auto* d = std::get_if<double>(&value)) {
    if (!std::isfinite(*d)) return Invalid("value of \"" + Shown(key) + "\" is not a number");
  } else if (auto* p = std::get_if<CloudObjectPtr>(&value)) {
    // A null pointer passes, since EncodeValue can write it as a JSON null.
    if (*p) return CheckClassName((*p)->className());
  }
  return CloudError::Ok();
}

CloudError CheckQuery(const CloudQuery& query) {
  if (auto e = CheckClassName(query.className())) return e;
  for (const auto& c : query.conditions()) {
    // Only the form of the key is tested, not CheckKey, so a query may name reserved keys such as
    // createdAt that a client may not set.
    if (!IsValidName(c.key)) return Invalid("bad key name \"" + Shown(c.key) + "\" in a query");
    if (std::holds_alternative<std::monostate>(c.value) ||
        std::holds_alternative<CloudObjectPtr>(c.value)) {
      return Invalid("query on \"" + Shown(c.key) + "\" needs a string, number or bool");
    }
    if (c.op == CloudQuery::Op::GreaterThan && std::holds_alternative<bool>(c.value)) {
      return Invalid("\"greater than\" on a bool for \"" + Shown(c.key) + "\"");
    }
    if (auto e = CheckValue(c.key, c.value)) return e;
  }
  if (query.orderDescending() && !IsValidName(*query.orderDescending())) {
    return Invalid("bad order key \"" + Shown(*query.orderDescending()) + "\"");
  }
  // A query without a limit passes, and 0 is within the range.
  if (auto limit = query.limit(); limit && (*limit < 0 || *limit > CloudQuery::kMaxLimit)) {
    return Invalid("query limit " + std::to_string(*limit) + " is outside 0 to " +
                   std::to_string(CloudQuery::kMaxLimit));
  }
  return CloudError::Ok();
}

CloudError CheckCredentials(std::string_view userName, std::string_view password) {
  // Lengths count bytes, so accented letters use up more than one. Neither message repeats what
  // was typed, which keeps names and passwords out of the log.
  if (userName.empty() || userName.size() > CloudLimits::kMaxUserNameLength ||
      !IsValidUtf8(userName)) {
    return Invalid("user name must be 1 to " + std::to_string(CloudLimits::kMaxUserNameLength) +
                   " bytes of text");
  }
  if (password.empty() || password.size() > CloudLimits::kMaxPasswordLength ||
      !IsValidUtf8(password)) {
    return Invalid("password must be 1 to " + std::to_string(CloudLimits::kMaxPasswordLength) +
                   " bytes of text");
  }
  return CloudError::Ok();
}

}  // namespace pa::cloud
