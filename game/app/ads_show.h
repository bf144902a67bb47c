#pragma once

#include <functional>
#include <string>

#include "platform/ads.h"
#include "platform/engine.h"

// Shows one rewarded video through the primary network when it has one ready, else through
// the fallback network, and hands the outcome to the caller once. Lives with AppManager.
class AdsShow : public pa::Component {
 public:
  // The primary network's media identifier, a setting of the build.
  const std::string PrimaryMediaId;
  std::function<void(pa::ShowResult)> actResult = [](pa::ShowResult) {};

  static constexpr const char* PLACEMENT = "rewardedVideo";

  AdsShow();

  bool ShowReady();
  // Only Finished earns the reward.
  void ShowRewardedAd(std::function<void(pa::ShowResult)> act);
  // The primary network's ad-finished event.
  void OnFinishedAd(const std::string& zoneId, int playtime, bool skipped,
                    const std::string& rewardParam);

  void Start() override;
  void OnDestroy() override;

 private:
  pa::PrimaryAdNetwork::AdFinished::Token subscription_ = 0;
};
