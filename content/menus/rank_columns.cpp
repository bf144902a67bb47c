/*
 * Splits a ranking line into rank, level and name and writes them to three texts. LateUpdate
 * compares the line with the last one shown and works only on a change or on the first pass.
 */
#include "content/menus/rank_columns.h"

namespace pa::content::menus {
namespace {

std::string Trim(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

void Put(const Handle<Text>& text, const std::string& value) {
  if (Text* t = text.get()) t->SetText(value);
}

}  // namespace

RankColumns::Parts RankColumns::Split(const std::string& text) {
  static constexpr std::string_view kLv = ".  Lv ";
  const std::size_t lv = text.find(kLv);
  if (lv == std::string::npos) return {"", "", text};
  // In " 1.  Lv  25  Taro" the marker is at 2, so the level is sought from 8, found at 9 and ends
  // at the double space at 11; the name starts at 13.
  const std::size_t levelFrom = lv + kLv.size();
  const std::size_t digits = text.find_first_not_of(' ', levelFrom);
  const std::size_t gap = digits == std::string::npos ? digits : text.find("  ", digits);
  if (gap == std::string::npos) return {"", "", text};
  return {Trim(text.substr(0, lv)), text.substr(digits, gap - digits), text.substr(gap + 2)};
}

void RankColumns::LateUpdate() {
  const Text* source = line.get();
  if (!source || (!first_ && source->text() == shown_)) return;
  first_ = false;
  shown_ = source->text();
  const Parts parts = Split(shown_);
  Put(rank, parts.rank.empty() ? std::string() : parts.rank + ".");
  Put(level, parts.level.empty() ? std::string() : "Lv " + parts.level);
  Put(name, parts.name);
}

}  // namespace pa::content::menus
