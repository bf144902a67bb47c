// Clocks, random draws, screen, application and the game's log.

#include <spdlog/spdlog.h>

#include "engine/world.h"

namespace pa {

// The getters narrow the world's own clock fields to float on each call and keep nothing here, so
// they report whatever the world holds at that moment.
float Time::time() {
  return static_cast<float>(TheWorld().time);
}
float Time::deltaTime() {
  return static_cast<float>(TheWorld().deltaTime);
}
float Time::unscaledDeltaTime() {
  return static_cast<float>(TheWorld().unscaledDeltaTime);
}
float Time::realtimeSinceStartup() {
  return static_cast<float>(TheWorld().realtime);
}
float Time::timeScale() {
  return static_cast<float>(TheWorld().timeScale);
}
void Time::SetTimeScale(float scale) {
  // A negative scale is stored as 0.
  TheWorld().timeScale = scale < 0 ? 0 : scale;
}
int Time::frameCount() {
  return TheWorld().frameCount;
}

namespace {
// xorshift128: small state, fast, and the same sequence for the same seed on every machine.
struct Xorshift128 {
  // These starting words serve draws made before InitState, so a run that never seeds repeats the
  // same sequence.
  std::uint32_t x = 123456789, y = 362436069, z = 521288629, w = 88675123;
  void Seed(std::uint32_t seed) {
    // Spread the seed over the four words the way a 32-bit LCG would.
    x = seed;
    y = x * 1812433253u + 1;
    z = y * 1812433253u + 1;
    w = z * 1812433253u + 1;
    // From four zero words xorshift would return 0 for ever, so one bit has to be set.
    if ((x | y | z | w) == 0) w = 1;
  }
  // Moves the words down one place and mixes the oldest into a new w, which is both the result and
  // part of the next state.
  std::uint32_t Next() {
    std::uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    return w = w ^ (w >> 19) ^ t ^ (t >> 8);
  }
};
// One generator serves the int and the float draws, so an extra draw of either kind shifts every
// later result.
Xorshift128& Generator() {
  static Xorshift128 g;
  return g;
}
}  // namespace

void Random::InitState(int seed) {
  Generator().Seed(static_cast<std::uint32_t>(seed));
}

int Random::Range(int minInclusive, int maxExclusive) {
  // An empty or reversed range returns its lower bound without drawing, which leaves the sequence
  // where it was.
  if (maxExclusive <= minInclusive) return minInclusive;
  // The span is taken in 64 bits because a range from a large negative to a large positive bound
  // overflows int. For Range(-2, 3) the span is 5, and a draw of 7 gives -2 + 7 % 5 = 0.
  const std::uint64_t span =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  return static_cast<int>(minInclusive + static_cast<std::int64_t>(Generator().Next() % span));
}

float Random::value() {
  // Dividing by the largest 32-bit value makes both 0 and 1 possible results.
  return static_cast<float>(static_cast<double>(Generator().Next()) / 4294967295.0);
}

float Random::Range(float minInclusive, float maxInclusive) {
  const float r = minInclusive + (maxInclusive - minInclusive) * value();
  // Rounding must not step outside the range.
  const float lo = std::min(minInclusive, maxInclusive), hi = std::max(minInclusive, maxInclusive);
  return std::clamp(r, lo, hi);
}

int Screen::width() {
  return TheWorld().screen.x;
}
int Screen::height() {
  return TheWorld().screen.y;
}

int Application::targetFrameRate() {
  return TheWorld().targetFrameRate;
}
void Application::SetTargetFrameRate(int fps) {
  if (fps <= 0) {
    spdlog::warn("engine: target frame rate {} ignored", fps);
    return;
  }
  TheWorld().targetFrameRate = fps;
}
std::string_view Application::version() {
  return PA_APP_VERSION;
}
void Application::Quit() {
  spdlog::info("engine: quit requested");
  TheWorld().quit = true;
}
bool Application::isQuitting() {
  return TheWorld().quit;
}
bool Application::OpenURL(std::string_view url) {
  World& w = TheWorld();
  if (w.urlOpener) return w.urlOpener(url);
  spdlog::info("engine: open {}", url);
  return false;
}
bool Application::isFocused() {
  return TheWorld().focused;
}
const std::string& Application::persistentDataPath() {
  return TheWorld().dataDir;
}

void Debug::Log(std::string_view message) {
  // The message goes in as an argument, so braces in it are not read as format fields.
  spdlog::info("{}", message);
}
void Debug::LogWarning(std::string_view message) {
  spdlog::warn("{}", message);
}
void Debug::LogError(std::string_view message) {
  spdlog::error("{}", message);
}

bool Input::GetMouseButton(int button) {
  return button == 0 && TheWorld().pointersHeld > 0;
}
bool Input::GetMouseButtonDown(int button) {
  return button == 0 && TheWorld().pointerPressedThisFrame;
}
bool Input::GetMouseButtonUp(int button) {
  return button == 0 && TheWorld().pointerReleasedThisFrame;
}
int Input::touchCount() {
  return TheWorld().pointersHeld;
}
Vector2 Input::mousePosition() {
  return TheWorld().lastPointerPosition;
}

}  // namespace pa
