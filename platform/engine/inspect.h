#pragma once

// Named values that tools outside the game read from scene objects (the automation driver's
// `value` and `expect-value`). The engine knows "x" and "y" (the world position) and
// "animator.NAME" (an integer parameter); the game registers what its objects show, e.g. "HP".

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pa {

class GameObject;

namespace Inspector {
// The value as text, or nullopt when this object has none of that name.
using ValueReader = std::function<std::optional<std::string>(const GameObject& object)>;
// Registering a name again replaces its reader; registrations last for the whole run.
void RegisterValue(std::string name, ValueReader reader);
std::optional<std::string> ReadValue(const GameObject& object, std::string_view name);
}  // namespace Inspector

}  // namespace pa
