/*
 * Checks the room wire format from both sides: messages that Encode writes must come back from
 * Decode, and damaged bytes must come back as an error instead. EveryKind and SomeState feed
 * OneOfEach, whose list the round-trip, truncation and extra-byte tests all walk. The other tests
 * check value types, a batch written entry by entry, and hand-written datagrams with the error
 * each must give. The tests share no state, so each can run alone and in any order.
 */
#include "services/room/protocol.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pa::room {
namespace {

// One value of each of eight types. The explicit types pick the variant's alternative, and
// ValuesKeepTheirWireType relies on the positions: index 1 is the uint8, index 2 the int16.
RoomValues EveryKind() {
  return {true, std::uint8_t{200},       std::int16_t{-12345}, std::int32_t{-7},
          2.5f, std::string("ヒーロー"), NetVector2{1, -2},    NetVector3{3, 4, -5}};
}

SyncState SomeState() {
  SyncState s;
  s.position = {1.5f, -2, 0};
  s.scale = {-1, 1, 1};
  s.parameters = {{"state", 1000}, {"speed", -3}};
  return s;
}

std::vector<Message> OneOfEach() {
  NetObject object;
  object.viewId = 100001;
  object.owner = 1;
  object.creator = 1;
  object.path = "Player/Moulds/Player";
  object.position = {1, 2, 0};
  object.rotation = {0, 0, 0.5f, 0.5f};
  object.group = 3;
  object.state = SomeState();
  NetObject roomObject = object;
  roomObject.owner = 0;
  roomObject.state.reset();
  // The two InstantiatedMsg entries differ in having a state or none, so both forms of that
  // optional field are encoded. The ticket strings pass a length of 9 because they hold a zero
  // byte, where a plain literal would end after one character.
  return {
      HelloMsg{"0.0.1", "プレイヤー"},
      JoinOrCreateMsg{"Battle", 4, true},
      LeaveMsg{},
      InstantiateMsg{100001, "Game/GameRule", {1, 2, 3}, {0, 0, 0, 1}, 0, true},
      DestroyMsg{100001},
      RpcMsg{100001, "SetupRPC", kTargetActor, 2, EveryKind()},
      EventMsg{9, {std::int32_t{1}}},
      SyncMsg{100001, SomeState()},
      WelcomeMsg{"00ff00ff00ff00ff"},
      LobbyJoinedMsg{},
      JoinedMsg{"Battle1", 4, 2, 1, {{1, "a", "u1"}, {2, "b", ""}}},
      JoinFailedMsg{1, "room \"Battle\" is full"},
      LeftMsg{},
      PlayerEnteredMsg{{3, "c", "u3"}},
      PlayerLeftMsg{3},
      MasterSwitchedMsg{2},
      InstantiatedMsg{object},
      InstantiatedMsg{roomObject},
      DestroyedMsg{200001},
      RpcRelayMsg{2, 200001, "HPChangeRPC", {std::int32_t{-4}}},
      EventRelayMsg{2, 1, {}},
      SyncBatchMsg{{{1, 100001, SomeState()}, {2, 200001, SyncState{}}}},
      RefusedMsg{"player name longer than 32 bytes"},
      AdmitMsg{std::string("\x01\x00ticket\xff", 9)},
      HandOverMsg{"10.0.0.2:5056", std::string("\x01\x00ticket\xff", 9)},
  };
}

// Encoding then decoding gives the same message back, byte for byte.
TEST(RoomProtocol, EveryMessageSurvivesTheRoundTrip) {
  for (const auto& message : OneOfEach()) {
    const auto bytes = Encode(message);
    const auto decoded = Decode(bytes);
    ASSERT_TRUE(decoded.message) << "type " << int(bytes[1]) << ": "
                                 << DecodeErrorName(decoded.error);
    EXPECT_EQ(decoded.message->index(), message.index());
    // Comparing the re-encoded bytes checks all encoded fields at once, with no equality operator
    // needed on the message types.
    EXPECT_EQ(Encode(*decoded.message), bytes) << "type " << int(bytes[1]);
  }
}

TEST(RoomProtocol, ValuesKeepTheirWireType) {
  const auto decoded = Decode(Encode(RpcMsg{1, "m", 0, 0, EveryKind()}));
  ASSERT_TRUE(decoded.message);
  const auto& args = std::get<RpcMsg>(*decoded.message).args;
  EXPECT_EQ(args, EveryKind());
  EXPECT_TRUE(std::holds_alternative<std::int16_t>(args[2]));
  EXPECT_TRUE(std::holds_alternative<std::uint8_t>(args[1]));
}

TEST(RoomProtocol, SyncBatchAssembledFromEntriesDecodes) {
  std::vector<std::uint8_t> bytes;
  // The entry count is written first, so it has to match the number of EncodeSyncEntry calls that
  // follow, here two.
  BeginSyncBatch(2, bytes);
  EncodeSyncEntry({1, 100001, SomeState()}, bytes);
  EncodeSyncEntry({3, 300001, SyncState{}}, bytes);
  const auto decoded = Decode(bytes);
  ASSERT_TRUE(decoded.message);
  const auto& batch = std::get<SyncBatchMsg>(*decoded.message);
  ASSERT_EQ(batch.entries.size(), 2u);
  EXPECT_EQ(batch.entries[0].state, SomeState());
  EXPECT_EQ(batch.entries[1].viewId, 300001);
}

// Every strict prefix of a valid message is refused, never read past its end.
TEST(RoomProtocol, EveryTruncationIsRefused) {
  for (const auto& message : OneOfEach()) {
    const auto bytes = Encode(message);
    // Stops one short of the full size, which would be valid. The error is left open because it
    // depends on the cut: one byte or none gives Empty, longer cuts can give others.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      const auto decoded = Decode(std::span(bytes.data(), n));
      EXPECT_FALSE(decoded.message) << "type " << int(bytes[1]) << " cut at " << n;
    }
  }
}

TEST(RoomProtocol, EveryExtraByteIsRefused) {
  for (const auto& message : OneOfEach()) {
    auto bytes = Encode(message);
    bytes.push_back(0);
    EXPECT_EQ(Decode(bytes).error, DecodeError::TrailingBytes) << "type " << int(bytes[1]);
  }
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> out;
  for (int b : list)
    out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

struct BadCase {
  const char* what;
  std::vector<std::uint8_t> bytes;
  DecodeError error;
};

TEST(RoomProtocol, MalformedDatagramsAreRefusedWithAReason) {
  // Each row starts with version 1 and a type unless that is what it breaks. Lengths are two
  // bytes, low byte first: 5, 0 announces five characters, and with only 'a' behind it the result
  // is Truncated. 0xff, 0xff announces 65535 and must give TooLong although the bytes also run
  // out, so the cap has to be tested before the remaining size.
  const BadCase cases[] = {
      {"empty", {}, DecodeError::Empty},
      {"version only", Bytes({1}), DecodeError::Empty},
      {"other version", Bytes({2, 3}), DecodeError::WrongVersion},
      {"unknown type", Bytes({1, 200}), DecodeError::UnknownType},
      {"type zero", Bytes({1, 0}), DecodeError::UnknownType},
      {"string longer than the cap", Bytes({1, 1, 0xff, 0xff}), DecodeError::TooLong},
      {"string longer than the datagram", Bytes({1, 1, 5, 0, 'a'}), DecodeError::Truncated},
      {"bool that is not 0 or 1", Bytes({1, 2, 1, 0, 'r', 4, 7}), DecodeError::BadValue},
      {"unknown value tag", Bytes({1, 7, 9, 1, 42}), DecodeError::BadValue},
      {"too many values", Bytes({1, 7, 9, 200}), DecodeError::TooLong},
      {"remote call target out of range", Bytes({1, 6, 1, 0, 0, 0, 1, 0, 'm', 9, 0, 0, 0, 0, 0}),
       DecodeError::BadValue},
      {"player list longer than the datagram",
       Bytes({1, 66, 1, 0, 'r', 4, 1, 0, 0, 0, 1, 0, 0, 0, 0x10, 0}), DecodeError::Truncated},
      {"sync batch over the list cap", Bytes({1, 76, 0xff, 0xff}), DecodeError::TooLong},
  };
  for (const auto& c : cases) {
    const auto decoded = Decode(c.bytes);
    EXPECT_FALSE(decoded.message) << c.what;
    EXPECT_EQ(decoded.error, c.error) << c.what << ": got " << DecodeErrorName(decoded.error);
  }
}

}  // namespace
}  // namespace pa::room
