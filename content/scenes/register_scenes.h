#pragma once

// Registers the builder of every scene with the engine. apps/ calls it once, before the first
// scene is loaded; the item tables and art must be registered by then too.

namespace pa::content {

void RegisterScenes();

// The builders, for tests that build one scene on its own.
void BuildFirstScene();
void BuildTitleScene();
void BuildCreateScene();
void BuildSettingScene();
void BuildDeadScene();

}  // namespace pa::content
