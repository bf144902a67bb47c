/*
 * Runs the loading overlay over a screen fade. Covering shows the text and the touch blocker only
 * once the fade has ended, while uncovering hides both at once and then fades. An error borrows
 * the same text and blocker and stops the animation until a tap hands control to the caller's
 * retry.
 */
#include "game/app/load_manager.h"

#include "game/app/screen_fade.h"
#include "game/ui/touch_event_sender.h"

void LoadManager::Awake() {
  if (loadText) loadText->gameObject()->SetActive(false);
  if (raycast) {
    raycast->SetActive(false);
    if (auto* rect = dynamic_cast<pa::RectTransform*>(raycast->transform())) {
      Lattice::Input::InputExtensions::OnTouchEvent(rect)->clickEvent.Add(
          [self = pa::Handle<LoadManager>(this)](Lattice::Input::TouchEventArgs) {
            if (LoadManager* manager = self.get()) manager->OnBlockerTap();
          });
    }
  }
}

void LoadManager::SetLoading(bool flg, std::function<void()> act) {
  // Either direction drops a pending error, so its retry can no longer run.
  showingError_ = false;
  retryAction = nullptr;
  if (flg) {
    loading = true;
    time = 0;
    pa::Handle<LoadManager> self(this);
    fade->FadeOut(FADE_TIME, [self, act] {
      // `act` may destroy this manager, so the handle is read only after it has run.
      if (act) act();
      LoadManager* manager = self.get();
      if (!manager) return;
      if (manager->loadText) manager->loadText->gameObject()->SetActive(true);
      if (manager->raycast) manager->raycast->SetActive(true);
    });
  } else {
    loading = false;
    if (loadText) loadText->gameObject()->SetActive(false);
    if (raycast) raycast->SetActive(false);
    fade->FadeIn(FADE_TIME, std::move(act));
  }
}

void LoadManager::ShowError(const std::string& message, std::function<void()> retry) {
  showingError_ = true;
  retryAction = std::move(retry);
  if (loadText) {
    loadText->SetText(message);
    loadText->gameObject()->SetActive(true);
  }
  if (raycast) raycast->SetActive(true);
}

void LoadManager::OnBlockerTap() {
  if (!showingError_) return;
  showingError_ = false;
  time = 0;
  if (loadText) loadText->SetText("Loading.");
  // Moved out before the call, since `retry` may itself store a new action through ShowError.
  std::function<void()> retry = std::move(retryAction);
  retryAction = nullptr;
  if (retry) retry();
}

void LoadManager::Update() {
  if (!loading || showingError_) return;
  time += pa::Time::deltaTime();
  if (!loadText) return;
  if (time < 1) {
    loadText->SetText("Loading.");
  } else if (time < 2) {
    loadText->SetText("Loading..");
  } else if (time < 3) {
    loadText->SetText("Loading...");
  }
  // At 3.02 s the three dots stay for this frame; the next one counts from 0 again.
  if (time > 3) time = 0;
}
