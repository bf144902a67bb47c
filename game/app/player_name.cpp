#include "game/app/player_name.h"

#include <vector>

#include "platform/display_name.h"
#include "platform/engine.h"
#include "platform/engine/utf8.h"
#include "platform/record_limits.h"

// The backends hold stored names to the same rule and length.
static_assert(PLAYER_NAME_LIMIT == pa::records::kPlayerNameLimit);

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

// The code points from `from` to `to` once the blanks at either end are left out.
void Trim(const std::vector<char32_t>& codes, std::size_t& from, std::size_t& to) {
  from = 0;
  to = codes.size();
  while (from < to && pa::IsNameBlank(codes[from]))
    ++from;
  while (to > from && pa::IsNameBlank(codes[to - 1]))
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
  const pa::DisplayNameCheck rule =
      pa::CheckDisplayName(typed, static_cast<std::size_t>(PLAYER_NAME_LIMIT));
  switch (rule.problem) {
    case pa::NameProblem::Empty:
      check.problem = NAME_EMPTY_TEXT;
      return check;
    case pa::NameProblem::Forbidden:
      check.problem = NAME_CONTROL_TEXT;
      return check;
    case pa::NameProblem::TooLong:
      check.problem = NAME_TOO_LONG_TEXT;
      return check;
    case pa::NameProblem::None:
      break;
  }
  const std::string name(rule.trimmed);
  if (!pa::CanDrawText(name)) {
    check.problem = NAME_UNDRAWABLE_TEXT;
    return check;
  }
  check.name = name;
  return check;
}
