#pragma once

// The rewarded-video networks: a primary network started with a media identifier that
// reports each showing through its ad-finished event, and a fallback network that shows a
// named placement and reports to the handler given with the showing. Every report arrives on
// the main thread in a later frame than the call that asked for it.

#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/event.h"
#include "platform/services.h"

namespace pa {

enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };

class PrimaryAdNetwork {
 public:
  // zone id, seconds watched, skipped, reward parameter
  using AdFinished = Event<const std::string&, int, bool, const std::string&>;

  virtual ~PrimaryAdNetwork() = default;

  // Shorter videos and earlier skip buttons, for development builds.
  virtual void SetTestMode(bool testMode) = 0;
  virtual bool testMode() const = 0;
  // Nothing can be shown before the network is started with the game's media identifier.
  virtual void Start(std::string_view mediaId) = 0;
  virtual bool CanShow() = 0;
  // The end of the showing is reported through onAdFinished; asked with no ad ready, it
  // reports a skipped showing of no length.
  virtual void Show() = 0;

  AdFinished onAdFinished;
};

class FallbackAdNetwork {
 public:
  virtual ~FallbackAdNetwork() = default;

  virtual bool IsReady(std::string_view placementId) = 0;
  // `result` is called once; with no ad ready it is called with Failed.
  virtual void Show(std::string_view placementId, std::function<void(ShowResult)> result) = 0;
};

}  // namespace pa
