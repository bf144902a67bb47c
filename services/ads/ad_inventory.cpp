#include "services/ads/ad_inventory.h"

namespace pa {

AdInventory::AdInventory(AdNetworkSettings settings, std::uint32_t seed)
    : settings_(settings), random_(seed) {}

void AdInventory::Start(double now) {
  if (started_) return;
  started_ = true;
  Load(now);
}

void AdInventory::Load(double now) {
  std::uniform_real_distribution<double> roll(0.0, 1.0);
  ready_ = settings_.fillRate >= 1 || roll(random_) < settings_.fillRate;
  nextLoadAt_ = now + settings_.reloadSeconds;
}

bool AdInventory::Ready(double now) {
  if (!started_) return false;
  if (ready_) return true;
  if (now < nextLoadAt_) return false;
  // One load for however long nobody asked: a missed load would have rolled the same odds.
  Load(now);
  return ready_;
}

void AdInventory::Consume(double now) {
  ready_ = false;
  nextLoadAt_ = now + settings_.reloadSeconds;
}

}  // namespace pa
