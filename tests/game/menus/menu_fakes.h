#pragma once

// Small stand-ins for the outside services the menus reach: the preference store and the two
// ad networks, scripted by the tests.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/ads.h"
#include "platform/prefs.h"

class MemoryPrefs : public pa::PreferenceStore {
 public:
  std::string GetString(std::string_view key, std::string_view defaultValue) const override {
    auto it = values.find(std::string(key));
    return it == values.end() ? std::string(defaultValue) : it->second;
  }
  bool HasKey(std::string_view key) const override { return values.count(std::string(key)) > 0; }
  pa::PrefsStatus SetString(std::string_view key, std::string_view value) override {
    values[std::string(key)] = std::string(value);
    return pa::PrefsStatus::Ok();
  }
  pa::PrefsStatus DeleteKey(std::string_view key) override {
    values.erase(std::string(key));
    return pa::PrefsStatus::Ok();
  }
  pa::PrefsStatus DeleteAll() override {
    values.clear();
    return pa::PrefsStatus::Ok();
  }
  pa::PrefsStatus Save() override { return pa::PrefsStatus::Ok(); }

  std::map<std::string, std::string> values;
};

class FakePrimary : public pa::PrimaryAdNetwork {
 public:
  void SetTestMode(bool on) override { test = on; }
  bool testMode() const override { return test; }
  void Start(std::string_view id) override { mediaId = std::string(id); }
  bool CanShow() override { return ready; }
  void Show() override { ++shows; }
  // What the network would report at the end of the showing.
  void Finish(int playtime, bool skipped) { onAdFinished.Invoke("zone", playtime, skipped, ""); }

  bool ready = false;
  bool test = false;
  int shows = 0;
  std::string mediaId;
};

class FakeFallback : public pa::FallbackAdNetwork {
 public:
  bool IsReady(std::string_view placement) override {
    asked = std::string(placement);
    return ready && placement == "rewardedVideo";
  }
  void Show(std::string_view placement, std::function<void(pa::ShowResult)> r) override {
    ++shows;
    shownPlacement = std::string(placement);
    result = std::move(r);
  }
  void Finish(pa::ShowResult r) {
    auto handler = std::move(result);
    result = nullptr;
    if (handler) handler(r);
  }

  bool ready = false;
  int shows = 0;
  std::string asked;
  std::string shownPlacement;
  std::function<void(pa::ShowResult)> result;
};
