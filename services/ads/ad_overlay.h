#pragma once

// The full-screen showing of a simulated video: a backdrop that takes every touch, a short
// animated clip, the countdown, a skip button once skipping is allowed and a close button at
// the end. It lives on its own canvas above everything, outside the scenes, so a scene load
// during the showing does not cut it short.

#include <functional>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "services/ads/ad_playback.h"

namespace pa {

class AdOverlay : public Component {
 public:
  // Playing stands for a showing cut short (the overlay destroyed before an answer).
  using Ended = std::function<void(AdPlayback::Outcome outcome, int playtime)>;

  static constexpr int kSortingOrder = 30000;
  static constexpr const char* kRootName = "AdsOverlay";

  // Builds the overlay; `ended` is called once, when the viewer skips or closes.
  static AdOverlay* Show(const std::string& networkLabel, AdVideoSettings video, Ended ended);

  const AdPlayback& playback() const { return *playback_; }
  // The same as tapping the buttons; false while the button is not offered.
  bool Skip();
  bool Close();

  void Update() override;
  void OnDestroy() override;

 private:
  void Build();
  void Refresh();
  void End();

  std::unique_ptr<AdPlayback> playback_;
  Ended ended_;
  bool reported_ = false;
  Handle<Text> countdown_;
  Handle<GameObject> skipButton_;
  Handle<GameObject> closeButton_;
  Handle<RectTransform> ball_;
  Handle<Image> screen_;
  Handle<Image> progress_;
};

}  // namespace pa
