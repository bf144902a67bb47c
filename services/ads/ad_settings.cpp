/*
 * Turns text into ad settings. ApplyAdSetting picks the field by name and leaves the range check
 * to a helper, and AdSettingsFromEnvironment feeds it the variables that are set, on top of the
 * defaults. A field is written only after its text has passed the checks.
 */
#include "services/ads/ad_settings.h"

#include <spdlog/spdlog.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace pa {
namespace {

bool ParseDouble(std::string_view text, double& out) {
  if (text.empty()) return false;
  double v = 0;
  // from_chars stops at the first character it cannot use, so the end is compared to refuse
  // "0.5x". It also accepts "inf" and "nan", which isfinite turns away.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool SetFill(double& field, std::string_view value, std::string* error) {
  double v = 0;
  if (!ParseDouble(value, v) || v < 0 || v > 1) {
    if (error) *error = "a fill rate is a number from 0 to 1";
    return false;
  }
  field = v;
  return true;
}

bool SetSeconds(double& field, std::string_view value, std::string* error) {
  double v = 0;
  if (!ParseDouble(value, v) || v < 0 || v > 86400) {
    if (error) *error = "a reload time is a number of seconds from 0 to 86400";
    return false;
  }
  field = v;
  return true;
}

}  // namespace

bool ApplyAdSetting(AdSettings& settings, std::string_view name, std::string_view value,
                    std::string* error) {
  if (name == "primary-fill") return SetFill(settings.primary.fillRate, value, error);
  if (name == "fallback-fill") return SetFill(settings.fallback.fillRate, value, error);
  if (name == "primary-reload") return SetSeconds(settings.primary.reloadSeconds, value, error);
  if (name == "fallback-reload") return SetSeconds(settings.fallback.reloadSeconds, value, error);
  if (name == "seed") {
    std::uint32_t seed = 0;
    // Parsing into an unsigned 32-bit value refuses "-1" as malformed and "4294967296" as out of
    // range.
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size()) {
      if (error) *error = "a seed is a whole number from 0 to 4294967295";
      return false;
    }
    settings.seed = seed;
    return true;
  }
  if (error) *error = "unknown ad setting";
  return false;
}

bool IsValidMediaId(std::string_view mediaId) {
  // The length is tested first, so reading the first character is valid even for an empty text.
  if (mediaId.size() != 33 || mediaId[0] != 'm') return false;
  for (char c : mediaId.substr(1))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

AdSettings AdSettingsFromEnvironment() {
  AdSettings settings;
  struct Var {
    const char* env;
    const char* name;
  };
  static constexpr Var kVars[] = {{"PA_ADS_PRIMARY_FILL", "primary-fill"},
                                  {"PA_ADS_PRIMARY_RELOAD", "primary-reload"},
                                  {"PA_ADS_FALLBACK_FILL", "fallback-fill"},
                                  {"PA_ADS_FALLBACK_RELOAD", "fallback-reload"},
                                  {"PA_ADS_SEED", "seed"}};
  for (const Var& var : kVars) {
    const char* value = std::getenv(var.env);
    // An unset variable keeps the default; one set to an empty text goes on to the parser and is
    // refused with a warning.
    if (!value) continue;
    std::string error;
    if (!ApplyAdSetting(settings, var.name, value, &error))
      spdlog::warn("ads: {}=\"{}\" ignored: {}", var.env, std::string_view(value).substr(0, 40),
                   error);
  }
  return settings;
}

}  // namespace pa
