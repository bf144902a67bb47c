#pragma once

// The outside services the game may use, in one table. The composition root (apps/) fills it
// once before any game code runs, and empties it before the services go; a test installs the
// fakes it needs and leaves the rest empty. An empty entry is a kind this run has none of.

#include <cassert>

namespace pa {

class PreferenceStore;
class CryptoProvider;
class CloudBackend;
class RoomClient;
class PrimaryAdNetwork;
class FallbackAdNetwork;

struct Services {
  PreferenceStore* prefs = nullptr;
  CryptoProvider* crypto = nullptr;
  CloudBackend* cloud = nullptr;
  RoomClient* room = nullptr;
  PrimaryAdNetwork* primaryAds = nullptr;
  FallbackAdNetwork* fallbackAds = nullptr;
};

namespace detail {
inline Services& InstalledServices() {
  static Services services;
  return services;
}
}  // namespace detail

// Replaces the whole table; InstallServices({}) empties it.
inline void InstallServices(const Services& services) {
  detail::InstalledServices() = services;
}
// What is installed, for code that works with or without a kind.
inline const Services& services() {
  return detail::InstalledServices();
}

// The installed service of each kind; asking for one that is not installed is a programming
// mistake.
inline PreferenceStore& Prefs() {
  assert(services().prefs && "no preference store installed");
  return *services().prefs;
}
inline CryptoProvider& Crypto() {
  assert(services().crypto && "no crypto provider installed");
  return *services().crypto;
}
inline CloudBackend& Cloud() {
  assert(services().cloud && "no cloud backend installed");
  return *services().cloud;
}
inline RoomClient& Room() {
  assert(services().room && "no room client installed");
  return *services().room;
}
inline PrimaryAdNetwork& PrimaryAds() {
  assert(services().primaryAds && "no primary ad network installed");
  return *services().primaryAds;
}
inline FallbackAdNetwork& FallbackAds() {
  assert(services().fallbackAds && "no fallback ad network installed");
  return *services().fallbackAds;
}

}  // namespace pa
