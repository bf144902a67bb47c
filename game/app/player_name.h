#pragma once

// What character creation accepts as a player's display name.

#include <string>
#include <string_view>

// The longest name in characters: it fits the name plate and the top menu's card.
inline constexpr int PLAYER_NAME_LIMIT = 10;

struct PlayerNameCheck {
  std::string name;               // trimmed, when accepted
  const char* problem = nullptr;  // the word for the player, when refused

  bool ok() const { return problem == nullptr; }
};

// Blanks at either end are trimmed. Refused: nothing left, more than PLAYER_NAME_LIMIT
// characters, control and invisible format characters, and what the text face cannot draw.
PlayerNameCheck CheckPlayerName(std::string_view typed);

// The characters of `typed` that the limit counts: those left once the blanks at either end
// are trimmed (bytes that are not UTF-8 count one each).
int PlayerNameLength(std::string_view typed);

inline constexpr const char* NAME_EMPTY_TEXT = "名前を入力してください";
inline constexpr const char* NAME_TOO_LONG_TEXT = "名前は10文字までです";
inline constexpr const char* NAME_CONTROL_TEXT = "使えない文字が含まれています";
inline constexpr const char* NAME_UNDRAWABLE_TEXT = "表示できない文字が含まれています";
