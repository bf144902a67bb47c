#pragma once

// The clocks, the seedable random generator, the screen, the application and the game's log.

#include <string>
#include <string_view>

#include "platform/engine/math.h"

namespace pa {

// In headless runs every clock advances by exactly one frame per step at the target frame
// rate. Game time of the first frame is 0.
namespace Time {
// Game time in seconds since start (scaled).
float time();
// Duration of the current frame (scaled).
float deltaTime();
float unscaledDeltaTime();
// Real time since start, not scaled.
float realtimeSinceStartup();
float timeScale();
void SetTimeScale(float scale);
int frameCount();
}  // namespace Time

// Uniform pseudo-random draws; seeded once per run, or by tests.
namespace Random {
void InitState(int seed);
// min <= r < max; min when max <= min.
int Range(int minInclusive, int maxExclusive);
// min <= r <= max.
float Range(float minInclusive, float maxInclusive);
// 0 <= r <= 1.
float value();
}  // namespace Random

namespace Screen {
int width();
int height();
}  // namespace Screen

namespace Application {
// 30 unless the game sets another.
int targetFrameRate();
void SetTargetFrameRate(int framesPerSecond);
// The build's version, e.g. "0.0.1".
std::string_view version();
// Ends the run after the current frame.
void Quit();
bool isQuitting();
// Opens the address in the system's browser. False when nothing opened it (a headless run,
// which logs it only, or a machine without a browser), so the caller can tell the player.
bool OpenURL(std::string_view url);
bool isFocused();
// The player's data folder (where the log and the stores live).
const std::string& persistentDataPath();
}  // namespace Application

// The game's log: standard error and a file in the data folder.
namespace Debug {
void Log(std::string_view message);
void LogWarning(std::string_view message);
void LogError(std::string_view message);
}  // namespace Debug

// Pointer state readable anywhere. On a phone every finger counts as the primary button.
namespace Input {
bool GetMouseButton(int button);
// Pressed or released during this frame.
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
int touchCount();
// Screen pixels, origin at the lower left; the last known place of the first pointer.
Vector2 mousePosition();
}  // namespace Input

}  // namespace pa
