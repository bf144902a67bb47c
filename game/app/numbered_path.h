#pragma once

#include <string>

// A numbered resource's path: `prefix` and the number written with at least four digits, as
// the game's numbered resources are named ("Player/Textures/chara_0007", "effect/effect_0003").
// Numbers are 0 or more.
inline std::string NumberedPath(std::string prefix, int number) {
  const std::string digits = std::to_string(number);
  if (digits.size() < 4) prefix.append(4 - digits.size(), '0');
  return prefix + digits;
}
