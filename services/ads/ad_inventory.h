#pragma once

// Whether a simulated network has an ad to show. Each load brings an ad with the network's
// fill rate; a load that brought nothing, and every showing, is followed by a reload of the
// network's reload time. Time is given by the caller (real seconds), so the model is exact
// in tests.

#include <random>

#include "services/ads/ad_settings.h"

namespace pa {

class AdInventory {
 public:
  AdInventory(AdNetworkSettings settings, std::uint32_t seed);

  // The first load happens when the network starts.
  void Start(double now);
  bool started() const { return started_; }
  bool Ready(double now);
  // Uses the ad up; the next can be ready one reload later.
  void Consume(double now);

 private:
  void Load(double now);

  AdNetworkSettings settings_;
  std::mt19937 random_;
  bool started_ = false;
  bool ready_ = false;
  double nextLoadAt_ = 0;
};

}  // namespace pa
