#pragma once

// The composition root's parts: which implementation serves each outside kind.

#include <memory>
#include <string>

#include <optional>

#include "content/scenes/startup_problem_scene.h"
#include "engine/presenter.h"
#include "engine/runtime.h"
#include "options.h"

namespace pa::arena {

// The presenter for these options; null with a message when this build cannot provide it.
std::unique_ptr<Presenter> MakePresenter(const Options& options, std::string& error);

// Services (preference store, cloud, room, ads), set for the game and pumped by the runtime.
// Keeps them alive until the returned object goes. When the embedded database cannot be
// opened, `problem` says why and the run has no cloud backend.
std::shared_ptr<void> WireServices(const Options& options, const std::string& dataDir,
                                   Runtime& runtime,
                                   std::optional<content::StartupProblemText>& problem);

// Registers scenes, templates, sprites and tables; returns the scene to open first (the
// problem's screen when there is one), or empty when --scene names one that cannot be opened
// on its own.
std::string RegisterContent(const Options& options,
                            const std::optional<content::StartupProblemText>& problem);

}  // namespace pa::arena
