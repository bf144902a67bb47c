#pragma once

// The two simulated rewarded-video networks behind platform/ads.h. Each has its own fill rate
// and reload time; a showing puts up the full-screen overlay, and its result is handed to the
// game by Pump, in a later frame than whatever caused it.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ads.h"
#include "services/ads/ad_inventory.h"
#include "services/ads/ad_overlay.h"
#include "services/ads/ad_settings.h"

namespace pa {

// Results waiting for the next pump; shared with the overlays, which may outlive a network.
class AdReportQueue {
 public:
  void Post(std::function<void()> report);
  // Runs the reports posted before this frame.
  void Deliver();
  bool empty() const { return reports_.empty(); }

 private:
  struct Report {
    int frame;
    std::function<void()> run;
  };
  std::deque<Report> reports_;
};

class SimulatedPrimaryNetwork : public PrimaryAdNetwork {
 public:
  static constexpr const char* kZoneId = "rewarded";

  SimulatedPrimaryNetwork(const AdSettings& settings, std::shared_ptr<AdReportQueue> queue);

  void SetTestMode(bool testMode) override { testMode_ = testMode; }
  bool testMode() const override { return testMode_; }
  void Start(std::string_view mediaId) override;
  bool CanShow() override;
  void Show() override;

  const std::string& mediaId() const { return mediaId_; }
  // The overlay of the running showing; null when none.
  AdOverlay* overlay() const { return overlay_.get(); }

 private:
  AdSettings settings_;
  std::shared_ptr<AdReportQueue> queue_;
  AdInventory inventory_;
  bool testMode_ = false;
  std::string mediaId_;
  Handle<AdOverlay> overlay_;
};

class SimulatedFallbackNetwork : public FallbackAdNetwork {
 public:
  static constexpr const char* kPlacement = "rewardedVideo";

  SimulatedFallbackNetwork(const AdSettings& settings, std::shared_ptr<AdReportQueue> queue);

  bool IsReady(std::string_view placementId) override;
  void Show(std::string_view placementId, std::function<void(ShowResult)> result) override;

  AdOverlay* overlay() const { return overlay_.get(); }

 private:
  AdSettings settings_;
  std::shared_ptr<AdReportQueue> queue_;
  AdInventory inventory_;
  Handle<AdOverlay> overlay_;
};

// Both networks and their pump, as apps/ wires them:
//   SimulatedAds ads(AdSettingsFromEnvironment());
//   InstallServices({.primaryAds = &ads.primary(), .fallbackAds = &ads.fallback()});
//   AddServicePump([&ads] { ads.Pump(); });
class SimulatedAds {
 public:
  explicit SimulatedAds(const AdSettings& settings);

  SimulatedPrimaryNetwork& primary() { return primary_; }
  SimulatedFallbackNetwork& fallback() { return fallback_; }
  void Pump() { queue_->Deliver(); }

 private:
  std::shared_ptr<AdReportQueue> queue_;
  SimulatedPrimaryNetwork primary_;
  SimulatedFallbackNetwork fallback_;
};

}  // namespace pa
