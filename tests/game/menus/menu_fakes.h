#pragma once

// Small stand-ins for the ad networks the menus reach, scripted by the tests; the preference
// store is support/memory_prefs.h.

#include <functional>
#include <string>
#include <string_view>

#include "platform/ads.h"
#include "platform/prefs.h"
#include "support/memory_prefs.h"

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
