// One reading of ADDR:PORT for the client, the server and the load generator.

#include <gtest/gtest.h>

#include "services/room/room_address.h"

namespace pa::room {
namespace {

// An address text, whether it reads, what it reads as, or what the refusal names.
struct Case {
  // `host` and `port` are compared only in rows that read, `reason` only in rows that are refused,
  // so the unused fields are left blank.
  const char* text;
  bool ok;
  const char* host;
  unsigned port;
  const char* reason;
};

// Each case through `parse`; a refused address leaves the result alone.
template <class Parse, std::size_t N>
void ExpectReadings(Parse parse, const Case (&cases)[N]) {
  for (const Case& c : cases) {
    // Filled in beforehand so that a parser which stores the host before it finds a bad port is
    // caught.
    RoomAddress address{"unchanged", 7};
    std::string error;
    EXPECT_EQ(parse(c.text, address, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(address.host, c.host) << c.text;
      EXPECT_EQ(address.port, c.port) << c.text;
    } else {
      // The reason is looked for anywhere in the error, so the wording around it may change
      // without breaking the rows.
      EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
      EXPECT_EQ(address.host, "unchanged") << "a refused address leaves the result alone";
    }
  }
}

TEST(RoomAddress, ReadsHostAndPortAndRefusesWhatIsNotAnAddress) {
  // "00080" reads as 80, so leading zeros are no error. The twenty-digit port is too large for 64
  // bits and must still give the range error, not wrap round to a valid number. "::1:80" is
  // refused for its host, not for a missing one, which means the last colon divides host from
  // port.
  const Case cases[] = {
      {"127.0.0.1:5055", true, "127.0.0.1", 5055, ""},
      {"0.0.0.0:0", true, "0.0.0.0", 0, ""},
      {"game.example.org:65535", true, "game.example.org", 65535, ""},
      {"room-2_a:00080", true, "room-2_a", 80, ""},
      {"127.0.0.1:", false, "", 0, "no PORT"},
      {":5055", false, "", 0, "no ADDR"},
      {"127.0.0.1", false, "", 0, "ADDR:PORT"},
      {"", false, "", 0, "ADDR:PORT"},
      {"127.0.0.1:65536", false, "", 0, "0 to 65535"},
      {"127.0.0.1:99999999999999999999", false, "", 0, "0 to 65535"},
      {"127.0.0.1:-1", false, "", 0, "decimal digits"},
      {"127.0.0.1:+80", false, "", 0, "decimal digits"},
      {"127.0.0.1:80 ", false, "", 0, "decimal digits"},
      {"127.0.0.1:0x50", false, "", 0, "decimal digits"},
      {" 127.0.0.1:80", false, "", 0, "cannot hold"},
      {"::1:80", false, "", 0, "cannot hold"},
      {"host/x:80", false, "", 0, "cannot hold"},
  };
  ExpectReadings(ParseRoomAddress, cases);
}

TEST(RoomAddress, AWebSocketAddressIsWsAndAnAddressWithARealPort) {
  // Port 0 reads as a plain address but is refused here. One closing slash is allowed, while
  // "80/room" fails as a port that is not all digits.
  const Case cases[] = {
      {"ws://127.0.0.1:5056", true, "127.0.0.1", 5056, ""},
      {"ws://rooms.example.org:80/", true, "rooms.example.org", 80, ""},
      {"ws://127.0.0.1:0", false, "", 0, "1 to 65535"},
      {"ws://127.0.0.1", false, "", 0, "ADDR:PORT"},
      {"ws://127.0.0.1:80/room", false, "", 0, "decimal digits"},
      {"wss://127.0.0.1:443", false, "", 0, "ws://"},
      {"127.0.0.1:5056", false, "", 0, "ws://"},
  };
  ExpectReadings(ParseWsRoomAddress, cases);
  for (const Case& c : cases)
    EXPECT_EQ(IsWsRoomAddress(c.text), std::string_view(c.text).starts_with("ws://")) << c.text;
}

// A page handed to another process of its fleet keeps its scheme and the path its proxy
// forwards; only the host and port become the owner's.
TEST(RoomAddress, APageAddressMovesToTheOwnersHostAndPortAndKeepsTheRest) {
  // Hides the outer Case within this test. An empty `want` marks a URL that cannot be moved.
  struct Case {
    const char* url;
    const char* host;
    std::uint16_t port;
    const char* want;
  };
  // A URL without a path gains "/", even in front of a query: "?v=2" becomes "/?v=2". A fragment
  // is dropped. In "[::1]:443" the colons inside the brackets belong to the host and must not be
  // taken for the start of the port.
  const Case cases[] = {
      {"ws://127.0.0.1:5056", "127.0.0.1", 6001, "ws://127.0.0.1:6001/"},
      {"ws://127.0.0.1:5056/", "10.0.0.2", 7000, "ws://10.0.0.2:7000/"},
      {"wss://play.example.org/room", "room2.example.org", 443, "wss://room2.example.org:443/room"},
      {"wss://play.example.org:8443/room/a?v=2", "b.example.org", 9443,
       "wss://b.example.org:9443/room/a?v=2"},
      {"wss://[::1]:443/room", "room3.example.org", 443, "wss://room3.example.org:443/room"},
      {"ws://127.0.0.1:5056?v=2", "127.0.0.1", 6001, "ws://127.0.0.1:6001/?v=2"},
      {"wss://play.example.org/room#top", "a.example.org", 443, "wss://a.example.org:443/room"},
      {"wss://play.example.org#top", "a.example.org", 443, "wss://a.example.org:443/"},
      {"127.0.0.1:5056", "127.0.0.1", 6001, ""},
      {"http://play.example.org/room", "a.example.org", 443, ""},
      {"wss://", "a.example.org", 443, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WebSocketUrlTo(c.url, RoomAddress{c.host, c.port}), c.want) << c.url;
}

TEST(RoomAddress, ReadsAListOfServersAndADirectoryUrl) {
  std::vector<RoomAddress> list;
  std::string error;
  ASSERT_TRUE(ParseRoomAddressList("127.0.0.1:5055,10.0.0.2:6000,rooms.example.org:7", list, error))
      << error;
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].host, "10.0.0.2");
  EXPECT_EQ(list[1].port, 6000);
  EXPECT_EQ(list[2].port, 7);
  const std::vector<RoomAddress> kept = list;
  for (const char* bad :
       {"127.0.0.1:5055,", ",127.0.0.1:5055", "127.0.0.1:5055,,1.2.3.4:5", "127.0.0.1:5055,nope"}) {
    EXPECT_FALSE(ParseRoomAddressList(bad, list, error)) << bad;
    EXPECT_EQ(list.size(), kept.size()) << "a refused list leaves the result alone: " << bad;
  }

  struct Case {
    const char* text;
    bool ok;
    const char* reason;
  };
  const Case cases[] = {
      {"redis://127.0.0.1:6379", true, ""},
      {"redis://cache.example.org:7000", true, ""},
      {"127.0.0.1:6379", false, "redis://ADDR:PORT"},
      {"http://127.0.0.1:6379", false, "redis://ADDR:PORT"},
      {"redis://127.0.0.1:0", false, "port 0"},
      {"redis://127.0.0.1", false, "ADDR:PORT"},
      {"redis://:6379", false, "no ADDR"},
  };
  for (const Case& c : cases) {
    RoomAddress address{"unchanged", 1};
    EXPECT_EQ(ParseRedisUrl(c.text, address, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_NE(address.host, "unchanged") << c.text;
    } else {
      EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
      EXPECT_EQ(address.host, "unchanged") << c.text;
    }
  }
}

}  // namespace
}  // namespace pa::room
