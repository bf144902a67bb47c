#include "wiring.h"

#include <spdlog/spdlog.h>

#include "content/demo/demo_scenes.h"
#include "engine/headless_presenter.h"
#include "platform/prefs.h"
#include "services/prefs/file_prefs.h"

namespace pa::arena {

std::unique_ptr<Presenter> MakePresenter(const Options& options, std::string& error) {
  if (options.headless) return std::make_unique<HeadlessPresenter>(Vector2Int{900, 1600});
  error = "this build has no window; run with --headless";
  return nullptr;
}

namespace {
struct Services {
  std::unique_ptr<FilePrefs> prefs;
  ~Services() { SetPrefs(nullptr); }
};
}  // namespace

std::shared_ptr<void> WireServices(const Options&, const std::string& dataDir, Runtime&) {
  auto s = std::make_shared<Services>();
  s->prefs = std::make_unique<FilePrefs>(dataDir);
  SetPrefs(s->prefs.get());
  return s;
}

std::string RegisterContent(const Options& options) {
  demo::RegisterDemoContent();
  return options.firstScene.empty() ? demo::kDemoScene : options.firstScene;
}

}  // namespace pa::arena
