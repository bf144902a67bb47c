// Tickets: admitted once by the process they name, before they expire, and only as signed.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "services/fleet/fleet_ticket.h"

namespace pa::fleet {
namespace {

constexpr const char* kSecret = "a fleet secret of some length";
// A fixed clock handed to Admit, so expiry is tested without sleeping.
constexpr std::int64_t kNow = 1'800'000'000'000;

Ticket MakeTicket(std::string id = "0123456789abcdef") {
  Ticket t;
  t.id = std::move(id);
  t.owner = "owner-b";
  t.gameVersion = "0.0.1";
  t.room = "Battle";
  t.maxPlayers = 4;
  t.publishUserId = true;
  // The end is exclusive: at exactly kNow + 3000 the ticket is already refused as expired. The
  // 3000 ms also stay within the 4000 ms the books below allow.
  t.expiresMs = kNow + 3000;
  return t;
}

TEST(FleetTicket, TheOwnerAdmitsASignedTicketOnceAndRefusesEveryOtherKind) {
  struct Case {
    const char* what;
    std::function<std::vector<std::uint8_t>()> make;
    // A ticket made out to owner-b gets Elsewhere from a book that belongs to owner-c.
    std::string book;  // the process checking it
    std::int64_t now;
    TicketVerdict want;
  };
  const auto signedTicket = [] { return SignTicket(MakeTicket(), kSecret); };
  const Case cases[] = {
      {"as issued", signedTicket, "owner-b", kNow, TicketVerdict::Admitted},
      {"at another process", signedTicket, "owner-c", kNow, TicketVerdict::Elsewhere},
      {"after it expired", signedTicket, "owner-b", kNow + 3000, TicketVerdict::Expired},
      {"signed with another secret",
       [] { return SignTicket(MakeTicket(), "another fleet's secret"); }, "owner-b", kNow,
       TicketVerdict::Forged},
      {"with the room changed",
       [] {
         auto bytes = SignTicket(MakeTicket(), kSecret);
         const std::string room = "Battle";
         // Relies on the room's name standing readable in the signed bytes. "Battle" becomes
         // "Xattle" with the length unchanged, so only the signature can give it away.
         auto at = std::search(bytes.begin(), bytes.end(), room.begin(), room.end());
         *at = 'X';
         return bytes;
       },
       "owner-b", kNow, TicketVerdict::Forged},
      {"expiring far beyond a ticket's life",
       [] {
         auto t = MakeTicket();
         // Properly signed and not yet past its time, but 60,000 ms ahead where the book allows
         // 4000, so it counts as expired.
         t.expiresMs = kNow + 60'000;
         return SignTicket(t, kSecret);
       },
       "owner-b", kNow, TicketVerdict::Expired},
      {"cut short",
       [] {
         auto bytes = SignTicket(MakeTicket(), kSecret);
         bytes.pop_back();
         return bytes;
       },
       "owner-b", kNow, TicketVerdict::Forged},
      {"empty", [] { return std::vector<std::uint8_t>{}; }, "owner-b", kNow, TicketVerdict::Forged},
  };
  for (const Case& c : cases) {
    // Each case gets a new book, so a ticket spent in one case isn't already used in the next.
    TicketBook book(kSecret, c.book, std::chrono::milliseconds(4000));
    const auto bytes = c.make();
    Ticket out;
    EXPECT_EQ(book.Admit(bytes, c.now, out), c.want) << c.what;
    if (c.want == TicketVerdict::Admitted) {
      EXPECT_EQ(out.room, "Battle");
      EXPECT_EQ(out.gameVersion, "0.0.1");
      EXPECT_EQ(out.maxPlayers, 4);
      EXPECT_TRUE(out.publishUserId);
      // The same book sees the same bytes 1 ms later, well before expiry, so only its memory of
      // the first admission can refuse them.
      EXPECT_EQ(book.Admit(bytes, c.now + 1, out), TicketVerdict::Used) << "replayed";
    }
  }
}

TEST(FleetTicket, TheBookForgetsTicketsOnlyAfterTheyExpire) {
  TicketBook book(kSecret, "owner-b", std::chrono::milliseconds(4000));
  Ticket out;
  // The ids differ but all hundred expire together at kNow + 3000.
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(book.Admit(SignTicket(MakeTicket("ticket-" + std::to_string(i)), kSecret), kNow, out),
              TicketVerdict::Admitted);
  const auto first = SignTicket(MakeTicket("ticket-0"), kSecret);
  EXPECT_EQ(book.Admit(first, kNow + 2000, out), TicketVerdict::Used);
  // The refused replay added nothing to the book.
  EXPECT_EQ(book.remembered(), 100u);
  // Past their expiry they are refused as expired anyway, so the book lets them go.
  EXPECT_EQ(book.Admit(first, kNow + 3000, out), TicketVerdict::Expired);
  auto later = MakeTicket("later");
  // Judged at kNow + 3001 this is 2999 ms ahead, within the 4000 allowed. At kNow it would have
  // been too far off.
  later.expiresMs = kNow + 6000;
  EXPECT_EQ(book.Admit(SignTicket(later, kSecret), kNow + 3001, out), TicketVerdict::Admitted);
  // The hundred expired tickets are gone by the time this admission returns, leaving only the new
  // one.
  EXPECT_EQ(book.remembered(), 1u);
}

TEST(FleetTicket, TheSecretComesFromAFileOfAtLeastSixteenBytes) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("pa-fleet-secret-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto write = [&](const char* name, const std::string& text) {
    // The temporary stream closes with the statement, so the file is complete before it is read.
    // Binary mode keeps the newline as written.
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  };
  std::string secret = "unchanged", error;
  EXPECT_TRUE(ReadFleetSecret(write("good", "0123456789abcdef0123\n"), secret, error)) << error;
  EXPECT_EQ(secret, "0123456789abcdef0123") << "the trailing newline is not part of it";
  secret = "unchanged";
  // Ten bytes without the newline, against a minimum of sixteen.
  EXPECT_FALSE(ReadFleetSecret(write("short", "0123456789\n"), secret, error));
  EXPECT_NE(error.find("shorter than 16"), std::string::npos) << error;
  EXPECT_FALSE(ReadFleetSecret((dir / "missing").string(), secret, error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
  // Checked after both failures: neither the short file nor the missing one may touch the caller's
  // secret.
  EXPECT_EQ(secret, "unchanged");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pa::fleet
