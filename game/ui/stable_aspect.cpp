#include "game/ui/stable_aspect.h"

namespace {
// The normalised viewport that shows a width x height design screen on this screen.
pa::Rect Viewport(float width, float height, int screenWidth, int screenHeight) {
  // A screen of no size yet (a window still opening) keeps the whole screen.
  if (screenWidth <= 0 || screenHeight <= 0 || width <= 0 || height <= 0) return {0, 0, 1, 1};
  const float W = static_cast<float>(screenWidth), H = static_cast<float>(screenHeight);
  if (H / W < height / width) {
    const float w = width / ((height / H) * W);
    return {(1 - w) * 0.5f, 0, w, 1};
  }
  const float h = height / ((width / W) * H);
  return {0, (1 - h) * 0.5f, 1, h};
}
}  // namespace

void StableAspect::Awake() {
  cam = GetComponent<pa::Camera>();
  pa::Camera* camera = cam;
  if (!camera) return;
  camera->SetOrthographicSize(height * 0.5f / pixelPerUnit);
  camera->SetRect(Viewport(width, height, pa::Screen::width(), pa::Screen::height()));
}
