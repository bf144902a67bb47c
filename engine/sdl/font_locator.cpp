/*
 * Picks the font file in a fixed order: the caller's setting, then PA_FONT, then the packaged face
 * or fontconfig's answer, depending on the build. A named file that is missing ends the search
 * with an error and does not fall through to the next source. Each candidate must be an existing
 * regular file before its path is returned.
 */
#include "engine/sdl/font_locator.h"

#ifndef PA_PACKAGED_FONT
#include <fontconfig/fontconfig.h>
#endif

#include <cstdlib>
#include <filesystem>

namespace pa::sdl {
namespace {

bool IsFile(const std::string& path) {
  // The error_code overload reports an unreadable path as false where the plain one would throw.
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

#ifndef PA_PACKAGED_FONT
std::string AskFontconfig() {
  std::string found;
  if (!FcInit()) return found;
  FcPattern* pattern = FcPatternCreate();
  FcLangSet* langs = FcLangSetCreate();
  FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddLangSet(pattern, FC_LANG, langs);
  // A proportional gothic (sans) face reads best at small sizes on a phone.
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("VL PGothic"));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  if (match) {
    FcLangSet* have = nullptr;
    FcChar8* file = nullptr;
    // FcFontMatch returns the nearest font even when it lacks the language, so the match is
    // checked for Japanese itself.
    bool japanese = FcPatternGetLangSet(match, FC_LANG, 0, &have) == FcResultMatch &&
                    FcLangSetHasLang(have, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
    if (japanese && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      // The string belongs to the match, so it is copied before the pattern is destroyed.
      found = reinterpret_cast<const char*>(file);
    }
    FcPatternDestroy(match);
  }
  FcLangSetDestroy(langs);
  FcPatternDestroy(pattern);
  return found;
}
#endif

}  // namespace

std::string FindJapaneseFont(const std::string& setting, std::string& error) {
  std::string wanted = setting;
  if (wanted.empty()) {
    if (const char* env = std::getenv("PA_FONT")) wanted = env;
  }
  if (!wanted.empty()) {
    if (IsFile(wanted)) return wanted;
    error = "font file " + wanted + " does not exist";
    return {};
  }
#ifdef PA_PACKAGED_FONT
  // A build that carries its face (the web page, which has no system fonts) reads that one.
  std::string found = PA_PACKAGED_FONT;
#else
  std::string found = AskFontconfig();
#endif
  if (IsFile(found)) return found;
  error = "no font with Japanese glyphs found (install fonts-vlgothic or set PA_FONT)";
  return {};
}

}  // namespace pa::sdl
