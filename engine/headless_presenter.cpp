/*
 * Gives headless runs a fixed time step and passes screenshots to one process-wide renderer, which
 * must be set before a screenshot can succeed.
 */
#include "engine/headless_presenter.h"

namespace pa {

namespace {
SoftwareRenderer& Renderer() {
  static SoftwareRenderer renderer;
  return renderer;
}
}  // namespace

void SetHeadlessRenderer(SoftwareRenderer renderer) {
  Renderer() = std::move(renderer);
}

double HeadlessPresenter::BeginFrame(int targetFrameRate) {
  // Zero or negative targets fall back to 30, avoiding division by zero; 50 gives 0.02.
  return 1.0 / (targetFrameRate > 0 ? targetFrameRate : 30);
}

bool HeadlessPresenter::Screenshot(const std::string& pngPath, std::string& error) {
  if (!Renderer()) {
    error = "this build has no software renderer, so headless runs cannot take screenshots";
    return false;
  }
  // Draw discards its list, so the frame is built here on demand.
  BuildDrawList(scratch_);
  return Renderer()(scratch_, pngPath, error);
}

std::unique_ptr<Presenter> MakeHeadlessPresenter(Vector2Int screen) {
  return std::make_unique<HeadlessPresenter>(screen);
}

}  // namespace pa
