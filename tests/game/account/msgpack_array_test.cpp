/*
 * Pins the MessagePack subset used for records: one array whose elements are strings or nil. The
 * writer fills a zeroed buffer that is larger than the packing, and the tests tell its used length
 * from its full size. The reader is given that whole buffer, so it has to stop after the first
 * array, and on malformed bytes it must return an error with no properties.
 */
#include "game/account/msgpack_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies just the used part. Buffer() also carries the zero fill behind it.
std::vector<std::uint8_t> Written(const MsgPackWriter& w) {
  return {w.Buffer().begin(), w.Buffer().begin() + static_cast<std::ptrdiff_t>(w.Written())};
}

TEST(MsgPackArray, PacksStringsAndNilInTheirShortestForms) {
  struct Case {
    MsgPackProperties properties;
    std::vector<std::uint8_t> head;  // the first bytes of the packing
    std::size_t written;
  };
  // These sit on the edges between header sizes. 31 characters fit a one-byte string header (1 + 1
  // + 31 = 33), 32 need two bytes (35) and 256 need three (260). Sixteen elements push the array
  // header itself from one byte to three, so 3 + 16 empty strings make 19.
  const Case cases[] = {
      {{"ab", std::nullopt}, {0x92, 0xa2, 'a', 'b', 0xc0}, 5},
      {{std::string(31, 'x')}, {0x91, 0xbf, 'x'}, 33},
      {{std::string(32, 'x')}, {0x91, 0xd9, 32, 'x'}, 35},
      {{std::string(256, 'x')}, {0x91, 0xda, 0x01, 0x00, 'x'}, 260},
      {MsgPackProperties(16, ""), {0xdc, 0x00, 0x10, 0xa0}, 19},
  };
  for (const Case& c : cases) {
    MsgPackWriter writer;
    writer.WriteProperties(c.properties);
    ASSERT_EQ(writer.Written(), c.written);
    std::vector<std::uint8_t> bytes = Written(writer);
    EXPECT_TRUE(std::equal(c.head.begin(), c.head.end(), bytes.begin())) << c.written;
    // Reading the full buffer rather than the used part proves that the fill does not disturb the
    // round trip, and that nil comes back as nullopt.
    MsgPackReadResult back = ReadMsgPackProperties(writer.Buffer());
    ASSERT_TRUE(back.error.empty()) << back.error;
    EXPECT_EQ(back.properties, c.properties);
  }
}

TEST(MsgPackArray, WorkingBufferStartsAt256AndGrowsByDoublingOrToWhatIsNeeded) {
  struct Case {
    std::size_t textSize;
    std::size_t bufferSize;
  };
  // 1-byte array header + str8 (2) or str16 (3) header + text; past 512 the need wins.
  const Case cases[] = {{10, 256}, {253, 256}, {254, 512}, {600, 604}};
  for (const Case& c : cases) {
    MsgPackWriter writer;
    writer.WriteProperties({std::string(c.textSize, 'y')});
    EXPECT_EQ(writer.Buffer().size(), c.bufferSize) << c.textSize;
    for (std::size_t i = writer.Written(); i < writer.Buffer().size(); ++i) {
      ASSERT_EQ(writer.Buffer()[i], 0) << "fill byte " << i;
    }
  }
}

TEST(MsgPackArray, ReadsTheFirstObjectAndIgnoresTheZeroFill) {
  // A complete second array follows the two zero bytes, and it must not be read either.
  std::vector<std::uint8_t> bytes = {0x92, 0xa1, 'u', 0xa1, 'p', 0x00, 0x00, 0x91, 0xc0};
  MsgPackReadResult read = ReadMsgPackProperties(bytes);
  ASSERT_TRUE(read.error.empty()) << read.error;
  EXPECT_EQ(read.properties, (MsgPackProperties{"u", "p"}));
}

TEST(MsgPackArray, RefusesWhatIsNotAnArrayOfStringsWithAReason) {
  const std::vector<std::vector<std::uint8_t>> bad = {
      {},                              // nothing
      {0x00, 0x00},                    // zero fill only: a positive fixint, not an array
      {0x92, 0xa3, 'a'},               // string runs past the end
      {0x92, 0xa1, 'a'},               // second element missing
      {0x91, 0x2a},                    // an integer element
      {0xdd, 0xff, 0xff, 0xff, 0xff},  // forged huge count
      {0x91, 0xdb, 0xff, 0xff},        // truncated str32 header
  };
  for (const auto& bytes : bad) {
    MsgPackReadResult read = ReadMsgPackProperties(bytes);
    EXPECT_FALSE(read.error.empty()) << "accepted " << bytes.size() << " bytes";
    // Elements parsed before the error are dropped: the fourth case reads "a" correctly and still
    // returns nothing.
    EXPECT_TRUE(read.properties.empty());
  }
}

}  // namespace
