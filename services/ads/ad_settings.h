#pragma once

// Settings of the simulated rewarded-video networks: how often an ad is ready and how long a
// showing lasts. Operators and tests change them through the environment so that "no ad
// ready" can happen in real play and be forced in tests.

#include <cstdint>
#include <string>
#include <string_view>

namespace pa {

struct AdNetworkSettings {
  // Chance that a load brings an ad, 0..1.
  double fillRate = 0.8;
  // Seconds a network needs after a showing, or after a load that brought nothing, before it
  // can have an ad again.
  double reloadSeconds = 20;
};

struct AdVideoSettings {
  double videoSeconds = 15;
  double skipAfterSeconds = 5;
};

struct AdSettings {
  AdNetworkSettings primary;
  AdNetworkSettings fallback;
  AdVideoSettings video;
  AdVideoSettings testVideo{3, 1};
  std::uint32_t seed = 0;  // 0: a different sequence of fills every run
};

// Applies one named setting ("primary-fill", "primary-reload", "fallback-fill",
// "fallback-reload", "seed"); false with `error` set when the name or the value is not valid,
// leaving the settings as they were.
bool ApplyAdSetting(AdSettings& settings, std::string_view name, std::string_view value,
                    std::string* error);

// The defaults changed by PA_ADS_PRIMARY_FILL, PA_ADS_PRIMARY_RELOAD, PA_ADS_FALLBACK_FILL,
// PA_ADS_FALLBACK_RELOAD and PA_ADS_SEED; a bad value is logged and ignored.
AdSettings AdSettingsFromEnvironment();

// The primary network's media identifier: "m" and 32 lowercase hexadecimal digits.
bool IsValidMediaId(std::string_view mediaId);

}  // namespace pa
