#pragma once

// The composition root's parts: which implementation serves each outside kind.

#include <memory>
#include <string>

#include "engine/presenter.h"
#include "engine/runtime.h"
#include "options.h"

namespace pa::arena {

// The presenter for these options; null with a message when this build cannot provide it.
std::unique_ptr<Presenter> MakePresenter(const Options& options, std::string& error);

// Services (preference store, cloud, room, ads), set for the game and pumped by the runtime.
// Keeps them alive until the returned object goes.
std::shared_ptr<void> WireServices(const Options& options, const std::string& dataDir,
                                   Runtime& runtime);

// Registers scenes, templates, sprites and tables; returns the scene to open first, or empty
// when --scene names one that cannot be opened on its own.
std::string RegisterContent(const Options& options);

}  // namespace pa::arena
