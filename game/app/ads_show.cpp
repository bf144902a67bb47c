/*
 * Picks one of two ad networks for each video and routes the result into one callback. The primary
 * network answers through the event subscribed to in Start, which calls the stored actResult; the
 * fallback network is handed the callback directly.
 */
#include "game/app/ads_show.h"

#include <utility>

#include "game/app/app_manager.h"

#ifndef PA_PRIMARY_MEDIA_ID
#error "PA_PRIMARY_MEDIA_ID is set by the build (CMake cache variable of the same name)"
#endif

AdsShow::AdsShow() : PrimaryMediaId(PA_PRIMARY_MEDIA_ID) {}

void AdsShow::Start() {
  pa::PrimaryAdNetwork& primary = pa::PrimaryAds();
  subscription_ = primary.onAdFinished.Add(this, &AdsShow::OnFinishedAd);
  if (AppManager::IsDebug) primary.SetTestMode(true);
  primary.Start(PrimaryMediaId);
}

void AdsShow::OnDestroy() {
  // The networks may already be gone when the application shuts down.
  if (subscription_ && pa::services().primaryAds)
    pa::PrimaryAds().onAdFinished.Remove(subscription_);
}

bool AdsShow::ShowReady() {
  if (pa::PrimaryAds().CanShow()) return true;
  return pa::FallbackAds().IsReady(PLACEMENT);
}

void AdsShow::ShowRewardedAd(std::function<void(pa::ShowResult)> act) {
  // OnFinishedAd calls actResult without a check, and calling an empty std::function throws.
  if (!act) act = [](pa::ShowResult) {};
  actResult = act;
  // Asked again even after ShowReady, so a primary video that is no longer available falls through
  // to the other network.
  if (pa::PrimaryAds().CanShow()) {
    pa::PrimaryAds().Show();
    return;
  }
  pa::FallbackAds().Show(PLACEMENT, std::move(act));
}

void AdsShow::OnFinishedAd(const std::string& zoneId, int playtime, bool skipped,
                           const std::string& rewardParam) {
  (void)zoneId;
  (void)playtime;
  (void)rewardParam;
  // A skipped primary video earns nothing and is reported as a failure.
  actResult(skipped ? pa::ShowResult::Failed : pa::ShowResult::Finished);
}
