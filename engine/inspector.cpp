// Named values of scene objects, for tools that watch a running game.

#include <cstdio>
#include <map>

#include "platform/engine.h"

namespace pa::Inspector {

namespace {
// Built on first use, so registration works even during static initialisation; std::less<> lets
// find take a string_view without making a string.
std::map<std::string, ValueReader, std::less<>>& Readers() {
  static std::map<std::string, ValueReader, std::less<>> readers;
  return readers;
}

std::string Decimal(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
  return text;
}
}  // namespace

// Registering a name again replaces its earlier reader.
void RegisterValue(std::string name, ValueReader reader) {
  Readers()[std::move(name)] = std::move(reader);
}

std::optional<std::string> ReadValue(const GameObject& object, std::string_view name) {
  // Registered readers are asked first, so one named "x" hides the built-in position.
  if (auto it = Readers().find(name); it != Readers().end()) return it->second(object);
  if (name == "x") return Decimal(object.transform()->position().x);
  if (name == "y") return Decimal(object.transform()->position().y);
  constexpr std::string_view kAnimator = "animator.";
  // "animator.speed" reads the integer "speed"; with no Animator on the object the result is
  // nullopt.
  if (name.starts_with(kAnimator))
    if (const auto* animator = object.GetComponent<Animator>())
      return std::to_string(animator->GetInteger(name.substr(kAnimator.size())));
  return std::nullopt;
}

}  // namespace pa::Inspector
