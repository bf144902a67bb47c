/*
 * Runs two simulated ad networks whose results reach the game through one shared queue. A Show
 * that finds an ad uses it up and opens an overlay; when the overlay ends, its callback posts a
 * report, which Deliver runs in a later frame. A Show without an ad posts a report as well, so the
 * caller hears back by the same path. The primary network has no ads until it is started with a
 * valid identifier.
 */
#include "services/ads/simulated_ads.h"

#include <spdlog/spdlog.h>

#include <random>
#include <utility>

namespace pa {
namespace {

double Now() {
  return Time::realtimeSinceStartup();
}

std::uint32_t SeedFor(const AdSettings& settings, std::uint32_t salt) {
  // The salts 1 and 2 give the networks different sequences from one configured seed: seed 7
  // becomes 8 and 9.
  if (settings.seed != 0) return settings.seed + salt;
  return std::random_device{}() + salt;
}

// Only one video can be on the screen, whichever network shows it.
bool AnyShowing() {
  return GameObject::Find(AdOverlay::kRootName) != nullptr;
}

}  // namespace

void AdReportQueue::Post(std::function<void()> report) {
  reports_.push_back({Time::frameCount(), std::move(report)});
}

void AdReportQueue::Deliver() {
  const int frame = Time::frameCount();
  // Reports posted while delivering wait for the next frame (they carry this frame).
  while (!reports_.empty() && reports_.front().frame < frame) {
    // The report leaves the queue before it runs, so a report that itself calls Deliver is not run
    // a second time.
    auto run = std::move(reports_.front().run);
    reports_.pop_front();
    run();
  }
}

SimulatedPrimaryNetwork::SimulatedPrimaryNetwork(const AdSettings& settings,
                                                 std::shared_ptr<AdReportQueue> queue)
    : settings_(settings),
      queue_(std::move(queue)),
      inventory_(settings.primary, SeedFor(settings, 1)) {}

void SimulatedPrimaryNetwork::Start(std::string_view mediaId) {
  // A refused identifier leaves the inventory unstarted, so a later call with a valid one still
  // works; after a successful start further calls are ignored.
  if (inventory_.started()) return;
  if (!IsValidMediaId(mediaId)) {
    spdlog::error("ads: primary network refused a malformed media identifier ({} characters)",
                  mediaId.size());
    return;
  }
  mediaId_ = std::string(mediaId);
  inventory_.Start(Now());
  spdlog::info("ads: primary network started{}", testMode_ ? " in test mode" : "");
}

bool SimulatedPrimaryNetwork::CanShow() {
  return !overlay_.get() && !AnyShowing() && inventory_.Ready(Now());
}

void SimulatedPrimaryNetwork::Show() {
  std::weak_ptr<AdReportQueue> queue = queue_;
  if (!CanShow()) {
    spdlog::warn("ads: primary network has no ad to show");
    queue_->Post([this] { onAdFinished.Invoke(kZoneId, 0, true, ""); });
    return;
  }
  // The reload time counts from the start of the showing. With the default 20 seconds and a
  // 15-second video watched to the end, the next load is due about 5 seconds later.
  inventory_.Consume(Now());
  const AdVideoSettings& video = testMode_ ? settings_.testVideo : settings_.video;
  overlay_ = AdOverlay::Show(
      "Primary network", video, [this, queue](AdPlayback::Outcome outcome, int playtime) {
        auto q = queue.lock();
        if (!q) return;
        // This network reports only finished or skipped, so a showing cut short counts as skipped;
        // the fallback network reports that case as Failed.
        const bool skipped = outcome != AdPlayback::Outcome::Finished;
        q->Post([this, playtime, skipped] { onAdFinished.Invoke(kZoneId, playtime, skipped, ""); });
      });
}

SimulatedFallbackNetwork::SimulatedFallbackNetwork(const AdSettings& settings,
                                                   std::shared_ptr<AdReportQueue> queue)
    : settings_(settings),
      queue_(std::move(queue)),
      inventory_(settings.fallback, SeedFor(settings, 2)) {}

bool SimulatedFallbackNetwork::IsReady(std::string_view placementId) {
  if (placementId != kPlacement) return false;
  // The game never starts this network: it loads its first ad when first asked.
  if (!inventory_.started()) inventory_.Start(Now());
  return !overlay_.get() && !AnyShowing() && inventory_.Ready(Now());
}

void SimulatedFallbackNetwork::Show(std::string_view placementId,
                                    std::function<void(ShowResult)> result) {
  // An empty callback is replaced here, so the reports below can call it without a check.
  if (!result) result = [](ShowResult) {};
  if (!IsReady(placementId)) {
    spdlog::warn("ads: fallback network has no ad for placement \"{}\"", placementId.substr(0, 64));
    queue_->Post([result = std::move(result)] { result(ShowResult::Failed); });
    return;
  }
  inventory_.Consume(Now());
  std::weak_ptr<AdReportQueue> queue = queue_;
  overlay_ = AdOverlay::Show("Fallback network", settings_.video,
                             [queue, result = std::move(result)](AdPlayback::Outcome outcome, int) {
                               auto q = queue.lock();
                               if (!q) return;
                               ShowResult r =
                                   outcome == AdPlayback::Outcome::Finished  ? ShowResult::Finished
                                   : outcome == AdPlayback::Outcome::Skipped ? ShowResult::Skipped
                                                                             : ShowResult::Failed;
                               q->Post([result, r] { result(r); });
                             });
}

// The queue is declared before the networks and so is built first, which lets both constructors
// receive the same one.
SimulatedAds::SimulatedAds(const AdSettings& settings)
    : queue_(std::make_shared<AdReportQueue>()),
      primary_(settings, queue_),
      fallback_(settings, queue_) {}

}  // namespace pa
