#pragma once

// The numbers a stored record may hold, known alike to the game that writes them and to the
// backends that refuse anything else from a player's client.

#include <cstddef>
#include <cstdint>

namespace pa::records {

inline constexpr std::int64_t kPlayerLevelMax = 1000;
inline constexpr std::int64_t kIntMax = 2147483647;  // the game keeps its counts in 32 bits
// The catalogue's item ids and experience caps stay within these (its check says so).
inline constexpr std::int64_t kItemIdMax = 999;
inline constexpr std::int64_t kItemExpMax = 9999;
// Limit breaks past 60 % lose a tenth each time and stay at 10 %: a hundred is out of reach.
inline constexpr std::int64_t kItemOption0Max = 100;
// Zonbi stages one after another; a room at stage 10,000 has long been cleared by nobody.
inline constexpr std::int64_t kZonbiStageMax = 10000;
inline constexpr std::int64_t kZonbiPointMax = 100000000;
inline constexpr std::size_t kPlayerNameLimit = 10;

}  // namespace pa::records
