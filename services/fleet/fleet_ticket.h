#pragma once
// A ticket lets one player into one room on the process that owns it. The process that took
// the player's join issues it after reserving the seat; the owner admits it once, before it
// expires, and refuses it after that or when it was made out for another process. Tickets
// are signed with the fleet's shared secret (HMAC-SHA256), so a player can neither make one
// nor change the room, the owner or the expiry of one it was given.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pa::fleet {

inline constexpr std::size_t kTicketIdBytes = 16;
inline constexpr std::size_t kMinSecretBytes = 16;

struct Ticket {
  std::string id;     // kTicketIdBytes random bytes, also the seat's name in the directory
  std::string owner;  // the owning process's id
  std::string gameVersion;
  std::string room;
  std::uint8_t maxPlayers = 0;
  bool publishUserId = false;
  std::int64_t expiresMs = 0;  // wall clock, milliseconds since the epoch
};

// The fleet's secret from a file an operator made (its bytes, a trailing newline dropped).
// False with a reason when it cannot be read or is shorter than kMinSecretBytes.
bool ReadFleetSecret(const std::string& path, std::string& secret, std::string& error);

std::int64_t WallClockMs();

// The ticket's bytes as they travel: its fields, then their signature.
std::vector<std::uint8_t> SignTicket(const Ticket& ticket, std::string_view secret);

enum class TicketVerdict : std::uint8_t { Admitted, Forged, Expired, Elsewhere, Used };
const char* TicketVerdictText(TicketVerdict verdict);

// The owner's side: checks tickets and remembers the ones it admitted until they expire.
class TicketBook {
 public:
  TicketBook(std::string secret, std::string self, std::chrono::milliseconds longestLife);
  // Admitted fills `out`; anything else leaves the seat to nobody.
  TicketVerdict Admit(std::span<const std::uint8_t> bytes, std::int64_t nowMs, Ticket& out);
  std::size_t remembered() const { return used_.size(); }

 private:
  std::string secret_;
  std::string self_;
  std::int64_t longestLifeMs_;
  std::unordered_map<std::string, std::int64_t> used_;  // id -> expiry
  std::int64_t nextPruneMs_ = 0;
};

}  // namespace pa::fleet
