/*
 * Builds a full-screen simulated video out of UI objects and drives it from an AdPlayback, which
 * decides when skipping and closing are allowed. Show assembles the object tree and draws the
 * first state; from then on Update advances the playback and Refresh copies its state into the
 * widgets. A button press goes through Skip or Close to End, which reports the outcome and
 * destroys the tree. If the tree is destroyed some other way, OnDestroy reports instead, and
 * reported_ keeps the two paths from both calling the callback.
 */
#include "services/ads/ad_overlay.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <utility>

namespace pa {
namespace {

// A button of the overlay; the services layer has no touch sender of its own.
class AdButton : public Component, public IPointerClickHandler {
 public:
  AdButton() : Component(false) {}
  std::function<void()> onClick;
  void OnPointerClick(PointerEventData&) override {
    if (onClick) onClick();
  }
};

RectTransform* RectOf(GameObject* obj) {
  return static_cast<RectTransform*>(obj->transform());
}

Image* AddImage(const char* name, Transform* parent, Color color, Vector2 anchorMin,
                Vector2 anchorMax, Vector2 pivot, Vector2 position, Vector2 size) {
  GameObject* obj = GameObject::CreateUI(name, parent);
  RectOf(obj)->Place(anchorMin, anchorMax, pivot, position, size);
  auto* image = obj->AddComponent<Image>();
  image->SetColor(color);
  return image;
}

Text* AddText(const char* name, Transform* parent, std::string text, int size, Color color,
              Vector2 anchor, Vector2 position, Vector2 box) {
  GameObject* obj = GameObject::CreateUI(name, parent);
  RectOf(obj)->Place(anchor, anchor, {0.5f, 0.5f}, position, box);
  auto* label = obj->AddComponent<Text>();
  label->SetText(std::move(text));
  label->SetFontSize(size);
  label->SetColor(color);
  // A caption lies on top of its button's image, so it must not take the touch meant for the
  // button.
  label->SetRaycastTarget(false);
  return label;
}

Color Hue(float h) {
  // A soft rainbow for the clip's background: h in turns.
  auto channel = [h](float offset) {
    // Each channel swings between 0.05 and 0.65, a third of a turn apart. For h = 0 red is 0.35 +
    // 0.3 = 0.65, while green and blue are 0.35 - 0.15 = 0.20.
    return 0.35f + 0.3f * std::cos(2 * Mathf::PI * (h + offset));
  };
  return {channel(0), channel(1.0f / 3), channel(2.0f / 3), 1};
}

}  // namespace

AdOverlay* AdOverlay::Show(const std::string& networkLabel, AdVideoSettings video, Ended ended) {
  GameObject* root = GameObject::CreateUI(kRootName);
  Object::DontDestroyOnLoad(root);
  auto* canvas = root->AddComponent<Canvas>();
  canvas->SetSortingOrder(kSortingOrder);
  RectOf(root)->Stretch();
  auto* overlay = root->AddComponent<AdOverlay>();
  overlay->playback_ = std::make_unique<AdPlayback>(video);
  overlay->ended_ = std::move(ended);
  overlay->Build();
  // Both buttons are created visible, so this first Refresh must come before anyone sees the
  // overlay: it hides whichever the playback does not offer yet.
  overlay->Refresh();
  spdlog::info("ads: {} showing a {:.0f} s video", networkLabel, video.videoSeconds);
  return overlay;
}

void AdOverlay::Build() {
  Transform* root = transform();
  // The backdrop is a ray target over the whole screen: nothing below can be touched.
  AddImage("Backdrop", root, {0.02f, 0.02f, 0.05f, 0.94f}, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0},
           {0, 0});

  Image* screen = AddImage("Video", root, Hue(0), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 80},
                           {820, 460});
  screen_ = screen;
  Image* ball = AddImage("Ball", screen->transform(), {1, 0.85f, 0.3f, 1}, {0.5f, 0.5f},
                         {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {70, 70});
  ball->SetRaycastTarget(false);
  ball_ = ball->rectTransform();
  AddText("Tagline", screen->transform(), "パンドラアリーナ 好評配信中!", 44, Color::white(),
          {0.5f, 0.8f}, {0, 0}, {780, 70});

  Image* bar = AddImage("Progress", screen->transform(), {1, 1, 1, 0.9f}, {0, 0}, {0, 0}, {0, 0},
                        {0, 0}, {820, 10});
  bar->SetType(Image::Type::Filled);
  bar->SetFillAmount(0);
  bar->SetRaycastTarget(false);
  progress_ = bar;

  // The player reads the word that marks an ad; which network played it goes to the log.
  AddText("Label", root, "広告", 30, {0.8f, 0.8f, 0.85f, 1}, {0.5f, 0.5f}, {0, 360}, {820, 50});
  countdown_ =
      AddText("Countdown", root, "", 40, Color::white(), {0.5f, 0.5f}, {0, -220}, {600, 60});

  // The buttons hold a handle and look the overlay up at each press, so a press that finds it gone
  // does nothing.
  Handle<AdOverlay> self(this);
  auto makeButton = [&](const char* name, const char* caption, Color color, Vector2 position,
                        bool (AdOverlay::*press)()) {
    Image* image =
        AddImage(name, root, color, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, {300, 100});
    AddText("Text", image->transform(), caption, 40, Color::white(), {0.5f, 0.5f}, {0, 0},
            {300, 100});
    auto* button = image->gameObject()->AddComponent<AdButton>();
    button->onClick = [self, press] {
      if (AdOverlay* o = self.get()) (o->*press)();
    };
    return image->gameObject();
  };
  // The two buttons share one position. That works because canSkip needs the video still running
  // and canClose needs it over, so they are not shown together.
  skipButton_ =
      makeButton("Skip", "スキップ", {0.35f, 0.35f, 0.4f, 1}, {0, -360}, &AdOverlay::Skip);
  closeButton_ =
      makeButton("Close", "閉じる", {0.85f, 0.3f, 0.25f, 1}, {0, -360}, &AdOverlay::Close);
}

void AdOverlay::Update() {
  if (reported_) return;
  playback_->Advance(Time::unscaledDeltaTime());
  Refresh();
}

void AdOverlay::Refresh() {
  const AdPlayback& p = *playback_;
  const float t = static_cast<float>(p.elapsed());
  // The color runs through a full cycle every 6 seconds. The ball moves up to 300 to either side
  // and between -60 and 60 in height, which keeps it inside the 820 by 460 clip.
  if (Image* s = screen_.get()) s->SetColor(Hue(t / 6));
  if (RectTransform* b = ball_.get())
    b->SetAnchoredPosition({300 * std::sin(t * 1.7f), 120 * std::fabs(std::cos(t * 3.1f)) - 60});
  // A video of length 0 shows a full bar instead of dividing by zero.
  if (Image* bar = progress_.get())
    bar->SetFillAmount(p.videoSeconds() > 0 ? static_cast<float>(p.elapsed() / p.videoSeconds())
                                            : 1);
  if (Text* c = countdown_.get())
    c->SetText(p.canClose() ? "報酬を獲得しました"
                            : "残り " + std::to_string(p.secondsLeft()) + " 秒");
  if (GameObject* skip = skipButton_.get()) skip->SetActive(p.canSkip());
  if (GameObject* close = closeButton_.get()) close->SetActive(p.canClose());
}

bool AdOverlay::Skip() {
  if (reported_ || !playback_->Skip()) return false;
  End();
  return true;
}

bool AdOverlay::Close() {
  if (reported_ || !playback_->Close()) return false;
  End();
  return true;
}

void AdOverlay::End() {
  // Set before the callback and before Destroy: OnDestroy then stays silent, and a callback that
  // calls Skip or Close again gets false.
  reported_ = true;
  if (ended_) ended_(playback_->outcome(), playback_->playtime());
  Object::Destroy(gameObject());
}

void AdOverlay::OnDestroy() {
  if (reported_) return;
  reported_ = true;
  spdlog::warn("ads: the video was taken off the screen before it ended");
  // The outcome Playing tells the receiver that nobody skipped or closed. Show assigns playback_
  // only after adding the component, hence the null check.
  if (ended_) ended_(AdPlayback::Outcome::Playing, playback_ ? playback_->playtime() : 0);
}

}  // namespace pa
