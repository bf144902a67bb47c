/*
 * Packs a ticket into bytes with an HMAC-SHA256 behind them, and on the owner's side checks and
 * unpacks those bytes. SignTicket and TicketBook::Admit mirror each other: format byte, four
 * length-prefixed strings, player limit, flag, eight expiry bytes, then the 32-byte MAC, so a
 * change to one needs the same change in the other. Admit reads no field before the MAC matches,
 * then tests owner, expiry and earlier use in that order.
 */
#include "services/fleet/fleet_ticket.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

namespace pa::fleet {
namespace {

constexpr std::size_t kMacBytes = 32;
constexpr std::uint8_t kTicketFormat = 1;
// Clocks of two machines of a fleet differ a little; an expiry further ahead than a ticket
// lives plus this was not made by a process of this fleet's settings.
constexpr std::int64_t kClockSlackMs = 2000;

// Names are short (the server caps them far below this), so two bytes of length suffice.
void PutString(std::vector<std::uint8_t>& out, std::string_view s) {
  // A longer string is cut to 65535 bytes, so the length prefix and the bytes behind it agree. The
  // low byte goes first: 300 is 0x012c and is written as 2c 01.
  const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(s.size(), 0xffff));
  out.push_back(static_cast<std::uint8_t>(n & 0xff));
  out.push_back(static_cast<std::uint8_t>(n >> 8));
  out.insert(out.end(), s.begin(), s.begin() + n);
}

// Takes one string off the front of `in`. On false neither `in` nor `s` has changed.
bool GetString(std::span<const std::uint8_t>& in, std::string& s) {
  if (in.size() < 2) return false;
  const std::size_t n = in[0] | (static_cast<std::size_t>(in[1]) << 8);
  if (in.size() < 2 + n) return false;
  s.assign(reinterpret_cast<const char*>(in.data() + 2), n);
  in = in.subspan(2 + n);
  return true;
}

std::array<std::uint8_t, kMacBytes> Mac(std::string_view secret,
                                        std::span<const std::uint8_t> body) {
  std::array<std::uint8_t, kMacBytes> mac{};
  unsigned length = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()), body.data(), body.size(),
       mac.data(), &length);
  return mac;
}

}  // namespace

bool ReadFleetSecret(const std::string& path, std::string& secret, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the fleet secret file " + path;
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // All trailing CR and LF bytes go before the length is tested, so 15 characters and a newline
  // are refused. `secret` is written only on success.
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
    bytes.pop_back();
  if (bytes.size() < kMinSecretBytes) {
    error = "the fleet secret in " + path + " is shorter than " + std::to_string(kMinSecretBytes) +
            " bytes";
    return false;
  }
  secret = std::move(bytes);
  return true;
}

std::int64_t WallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::vector<std::uint8_t> SignTicket(const Ticket& t, std::string_view secret) {
  std::vector<std::uint8_t> out;
  out.push_back(kTicketFormat);
  PutString(out, t.id);
  PutString(out, t.owner);
  PutString(out, t.gameVersion);
  PutString(out, t.room);
  out.push_back(t.maxPlayers);
  out.push_back(t.publishUserId ? 1 : 0);
  for (int i = 0; i < 8; ++i)
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(t.expiresMs) >> (8 * i)));
  const auto mac = Mac(secret, out);
  out.insert(out.end(), mac.begin(), mac.end());
  return out;
}

const char* TicketVerdictText(TicketVerdict verdict) {
  switch (verdict) {
    case TicketVerdict::Admitted:
      return "admitted";
    case TicketVerdict::Forged:
      return "the ticket is not one of this fleet's";
    case TicketVerdict::Expired:
      return "the ticket has expired";
    case TicketVerdict::Elsewhere:
      return "the ticket is for another server";
    case TicketVerdict::Used:
      return "the ticket was used already";
  }
  return "?";
}

TicketBook::TicketBook(std::string secret, std::string self, std::chrono::milliseconds longestLife)
    : secret_(std::move(secret)), self_(std::move(self)), longestLifeMs_(longestLife.count()) {}

TicketVerdict TicketBook::Admit(std::span<const std::uint8_t> bytes, std::int64_t nowMs,
                                Ticket& out) {
  // With 34 bytes or more the subtraction below cannot wrap and the body holds at least two bytes,
  // so in[0] exists.
  if (bytes.size() <= kMacBytes + 1) return TicketVerdict::Forged;
  const auto body = bytes.first(bytes.size() - kMacBytes);
  const auto mac = Mac(secret_, body);
  if (CRYPTO_memcmp(mac.data(), bytes.data() + body.size(), kMacBytes) != 0)
    return TicketVerdict::Forged;
  auto in = body;
  if (in[0] != kTicketFormat) return TicketVerdict::Forged;
  in = in.subspan(1);
  Ticket t;
  // Exactly ten bytes must remain after the strings: limit, flag and eight of expiry.
  if (!GetString(in, t.id) || !GetString(in, t.owner) || !GetString(in, t.gameVersion) ||
      !GetString(in, t.room) || in.size() != 10)
    return TicketVerdict::Forged;
  t.maxPlayers = in[0];
  t.publishUserId = in[1] != 0;
  std::uint64_t expires = 0;
  for (int i = 0; i < 8; ++i)
    expires |= static_cast<std::uint64_t>(in[2 + i]) << (8 * i);
  t.expiresMs = static_cast<std::int64_t>(expires);
  if (t.owner != self_) return TicketVerdict::Elsewhere;
  // An expiry equal to nowMs is already too late. With a longest life of 4000 ms the accepted
  // range is nowMs + 1 to nowMs + 6000.
  if (t.expiresMs <= nowMs || t.expiresMs > nowMs + longestLifeMs_ + kClockSlackMs)
    return TicketVerdict::Expired;
  if (nowMs >= nextPruneMs_) {
    // This walks the whole map, so it runs at most once per second of nowMs. The expiry test above
    // already refuses the tickets whose ids are dropped.
    std::erase_if(used_, [nowMs](const auto& e) { return e.second <= nowMs; });
    nextPruneMs_ = nowMs + 1000;
  }
  // emplace leaves an existing id alone and reports false, which limits a ticket to one admission.
  // As the last test, it records no ticket refused above.
  if (!used_.emplace(t.id, t.expiresMs).second) return TicketVerdict::Used;
  out = std::move(t);
  return TicketVerdict::Admitted;
}

}  // namespace pa::fleet
