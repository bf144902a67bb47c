#pragma once

// Every scene the game loads, by the name the code loads it with.

namespace pa::content::scenes {

inline constexpr const char* kFirst = "first";
inline constexpr const char* kTitle = "title";
inline constexpr const char* kCreate = "create";
inline constexpr const char* kSetting = "setting";
inline constexpr const char* kDead = "dead";

}  // namespace pa::content::scenes
